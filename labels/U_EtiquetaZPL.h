#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace tervo {

struct TEtiqueta;

/// Kind given to a layout query parameter; the numbers are the ones the
/// operator's messages show.
enum class TTipoDados { Texto = 1, Inteiro = 3, Flutuante = 6, DataHora = 11 };

struct TParametrosEtiqueta {
    QString nome;
    QVariant valor;
    TTipoDados tipoDados = TTipoDados::Texto;
};

/// A layout filled in: one label text per row of its SQL.
struct LayoutMontado {
    QString resolucao;  ///< "1" (203 dpi), "2" (300 dpi) or "3" (600 dpi)
    QStringList textos;
};

/// The parameter values one label offers to its layout, in insertion order.
class TParametrosEtiquetaList {
public:
    int Add(const TParametrosEtiqueta &parametro);
    const TParametrosEtiqueta &Get(int posicao) const;
    /// First entry of that name (case ignored), or nullptr.
    const TParametrosEtiqueta *GetParam(const QString &nome) const;
    int Count() const { return int(m_itens.size()); }

    /// Prints every result row of layout `idLayout` on `porta` (see the label
    /// thread). Throws db::Error with the operator's message on any failure.
    bool ImprimirLayout(const QString &porta, const QString &sqlFixa, const QString &resolucao, double idLayout);
    /// The labels ImprimirLayout would print, as text, and the resolution code
    /// ("1", "2", "3") they are for: `resolucao`, or the station's when empty.
    LayoutMontado MontarLayout(const QString &sqlFixa, const QString &resolucao, double idLayout) const;
    /// The resolution code of the last ImprimirLayout (empty before one).
    const QString &resolucaoUsada() const { return m_resolucaoUsada; }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
    QString m_resolucaoUsada;
};

/// Dots per millimetre of a Zebra resolution code: 8 (203 dpi) for "1" and
/// anything unknown, 12 (300 dpi) for "2", 24 (600 dpi) for "3".
int PontosPorMmDaResolucao(const QString &codigo);

/// Fills the list with the label's values for the parameters `sqlLayout`
/// declares (plus, for internal labels, the extra ones and the run's count).
void MontarParametrosEtiqueta(const TEtiqueta &etiqueta, const QString &sqlLayout, int quantidadeEtiquetasInternas,
                              TParametrosEtiquetaList &lista);

/// The template with `<<COLUMN>>` and `<<UNICODE COLUMN>>` of every column
/// replaced (case ignored) by the row's values as text. A value never starts
/// a printer command: inside field data its "^" and "~" are written with the
/// field's ^FH escape (a ^FH is added to a field that needs one and has none);
/// the layout's own text is left as it is. `<<ZPL COLUMN>>` marks a column that
/// carries ZPL on purpose (a ^GFA logo, text already escaped for the layout's
/// ^FH): its value goes in unescaped, as if the layout had written it.
QString PreencherModelo(QString modelo, const QStringList &colunas, const QVector<QVariant> &valores);

} // namespace tervo
