#pragma once

#include "Backend.h"
#include "CelulasMonitor.h"
#include "CodigoMensagem.h"
#include "TotaisDia.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QHash>
#include <QTime>

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace tervo {

/// A column of the monitor grid: its result field and design width.
struct ColunaMonitor {
    const char *campo;
    int largura;  ///< 0: takes the rest
    bool peso;
    bool tituloDireita;
};
/// The grid's columns, left to right.
std::span<const ColunaMonitor> colunasMonitor();

/// The production monitor's rows as the grid shows them.
class MonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MonitorModel(QObject *parent = nullptr);
    static constexpr int kColunaNumero = 9;  ///< the box number's column
    static constexpr int kColunasGrade = 11;

    /// Replaces every row (a whole day read anew).
    void setLinhas(const db::ResultSet &linhas);
    /// Adds the rows it does not show yet and replaces those it shows (same
    /// id), without resetting the view.
    void mesclar(const db::ResultSet &linhas);
    void limpar();
    /// The newest record shown, 0 for none.
    qint64 ultimoId() const { return m_linhas.empty() ? 0 : m_linhas.back().id; }
    /// Where the next refresh reads from: the change-counter horizon of the
    /// last statement that returned rows, 0 (unknown) before any.
    qint64 horizonte() const { return m_horizonte; }
    /// The day's totals over the rows shown, kept as rows are read.
    const TotaisDia &totais() const { return m_totais; }
    /// Accepted boxes a minute over the `minutos` before `agora`.
    double caixasPorMinuto(const QDateTime &agora, int minutos) const;
    /// The order and product code of the newest accepted box (both Null when none).
    QPair<QVariant, QVariant> ultimaAceita() const;
    /// Every field of a row of the grid, one per line, the message whole.
    QString detalhe(int linhaDaGrade) const;
    /// Colours of the two legend squares, read when a row is painted.
    std::function<QColor(const QVariant &mensagem)> cor;
    void retranslate();
    /// When a row of the view (0: the newest) was written; invalid when unknown.
    QDateTime registro(int linhaDaVista) const;
    /// The recorded message of a row of the view, Null for none.
    QVariant mensagem(int linhaDaVista) const;
    /// The box number of a row as the grid shows it; empty when it has none.
    QString numeroCaixa(int linhaDaVista) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    /// A row in about 120 bytes, so that a whole day stays small.
    struct Linha {
        qint64 id = 0;
        std::array<quint64, kColunasGrade> valores{};  // one per grid column, kept by m_celulas
        std::array<quint8, kColunasGrade> tipos{};
        QTime hora;  // of data_criacao
        QDate dia;
    };
    /// What a message says for the totals, read once per distinct text.
    struct MensagemLida {
        int codigo = 0;
        bool cancelada = false;
        bool lida = false;
    };
    static MensagemLida lerMensagem(const QVariant &mensagem);
    Linha converter(const QVector<QVariant> &linha);
    ContagemLinha contagem(const Linha &linha) const;
    QVariant celula(const Linha &linha, int coluna) const { return m_celulas.ler(linha.valores[coluna], linha.tipos[coluna]); }
    /// Position of a record in m_linhas (kept in id order), or m_linhas.size().
    size_t posicao(qint64 id) const;
    void mapearColunas(const QStringList &colunas);
    void lerHorizonte(const db::ResultSet &linhas);
    int linhaDaVista(size_t indice) const { return int(m_linhas.size() - 1 - indice); }

    std::vector<Linha> m_linhas;  // oldest first: new records are appended, shown on top
    CelulasMonitor m_celulas;
    std::vector<MensagemLida> m_mensagens;  // by the message's place in m_celulas' texts
    QVector<int> m_colunas;  // result column of each grid column
    int m_colunaId = -1, m_colunaHorizonte = -1;
    qint64 m_horizonte = 0;
    QStringList m_titulos;
    TotaisDia m_totais;
};

/// Reads a "yyyymmddhhmiss" text; false when it is not one.
bool lerDataCompacta(QStringView texto, QDate &dia, QTime &hora);

} // namespace tervo
