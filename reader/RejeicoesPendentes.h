#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace tervo {

/// What a box wrote, for taking it back whole when its label did not print.
struct EscritaCaixa {
    double loteEntrada = 0;  ///< 0: nothing to cancel
    double preEtiqueta = 0;
    /// The separation lot the box joined or opened (0: none), its weight
    /// there, its label sequence, the lot's day and the pre-label's
    /// weighing columns as they were before the box.
    double loteSeparacao = 0, pesoLote = 0, sequenciaEtiqueta = 0;
    QDateTime dataLote;
    QVariantMap preEtiquetaAntes;
    /// The order item the box closed (Null: none), its situation before and
    /// whether it counts boxes rather than weight.
    QVariant itemFechado, sequencialProduto, situacaoItemAntes;
    bool itemPorUnidade = false;
};

/// What a rejected box's production row holds, taken when it is rejected.
struct LinhaRejeicao {
    QVariant linha, preEtiqueta, loteEntrada, dataProducao, ordem;
    QString stringPlc, mensagem;
    EscritaCaixa semEtiqueta;  ///< box whose label did not print: cancelled with the row
};

/// Rejected boxes whose rows (and cancellations) wait for the database. The
/// window keeps them across its runs: a stop or a recycle during an outage
/// must not forget a cancellation, or a box the server did commit would stand
/// without the "200" its controller never heard. Rows are taken out to be
/// written, so two runs never write one twice. Any thread.
class RejeicoesPendentes {
public:
    /// Rows kept beyond this are dropped, oldest first: an outage of hours must
    /// not eat the station's memory.
    static constexpr int kMaximo = 5000;

    /// Keeps `linha`; returns the oldest row when the bound drops it.
    std::optional<LinhaRejeicao> guardar(LinhaRejeicao linha);
    /// Every row kept, oldest first, taken out for writing.
    QList<LinhaRejeicao> tomarTodas();
    /// Rows taken and not written, put back before any kept since.
    void devolver(QList<LinhaRejeicao> linhas);
    int tamanho() const;

private:
    mutable std::mutex m_mutex;  // guards m_linhas
    QList<LinhaRejeicao> m_linhas;
};

} // namespace tervo
