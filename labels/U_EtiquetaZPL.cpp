/*
 * Holds a label's parameter values and turns a layout into printer text. MontarLayout settles the
 * resolution code, reads the layout row, binds every parameter its SQL declares and fills the
 * template once per result row. ImprimirLayout sends each text and remembers the resolution used.
 * Every refusal is thrown as a db::Error carrying the operator's message.
 */
#include "U_EtiquetaZPL.h"

#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "PrinterOutput.h"
#include "Query.h"
#include "TEtiqueta.h"

#include <QLocale>

#include <optional>

namespace tervo {

int TParametrosEtiquetaList::Add(const TParametrosEtiqueta &parametro)
{
    // Each entry gets its own heap copy, and the returned index is its position. Duplicate names
    // are kept, and GetParam finds the first.
    m_itens.push_back(std::make_unique<TParametrosEtiqueta>(parametro));
    return int(m_itens.size()) - 1;
}

const TParametrosEtiqueta &TParametrosEtiquetaList::Get(int posicao) const { return *m_itens.at(size_t(posicao)); }

const TParametrosEtiqueta *TParametrosEtiquetaList::GetParam(const QString &nome) const
{
    // Both sides are upper-cased with the current locale, so "id_layout" finds "ID_LAYOUT".
    const QString alvo = QLocale().toUpper(nome);
    for (const auto &p : m_itens)
        if (QLocale().toUpper(p->nome) == alvo)
            return p.get();
    return nullptr;
}

namespace {

// 15 significant digits, so a whole id such as 123456789 prints with no exponent or decimals.
QString idTexto(double id) { return QString::number(id, 'g', 15); }

/// The value converted to the parameter's kind; nullopt when it cannot be.
std::optional<QVariant> converter(const TParametrosEtiqueta &p)
{
    // An invalid or null value binds as Null, whatever its declared kind.
    if (!p.valor.isValid() || p.valor.isNull())
        return QVariant();
    bool ok = true;
    switch (p.tipoDados) {
    case TTipoDados::Texto:
        return QVariant(db::variantToText(p.valor));
    case TTipoDados::Inteiro: {
        const qlonglong v = p.valor.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case TTipoDados::Flutuante: {
        // A string goes through db::parseNumber instead of QVariant's own conversion. A string it
        // cannot read refuses the parameter.
        if (p.valor.typeId() == QMetaType::QString) {
            const auto d = db::parseNumber(p.valor.toString());
            return d ? std::optional<QVariant>(QVariant(*d)) : std::nullopt;
        }
        const double v = p.valor.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case TTipoDados::DataHora: {
        const QDateTime dt = p.valor.toDateTime();
        return dt.isValid() ? std::optional<QVariant>(QVariant(dt)) : std::nullopt;
    }
    }
    // Reached only for a value outside the four declared kinds, which refuses the parameter.
    return std::nullopt;
}

} // namespace

LayoutMontado TParametrosEtiquetaList::MontarLayout(const QString &sqlFixa, const QString &resolucao, double idLayout) const
{
    QString codigo = resolucao;
    // An empty code asks the station's parametro_balanca row. No row means "1", while a row whose
    // resolution is null throws.
    if (codigo.isEmpty()) {
        db::Query r;
        r.Add(QStringLiteral("select resolucao_impressora_zebra from tervo_pcp.parametro_balanca"));
        r.Add(QStringLiteral(" where codigo_empresa = :codigo_empresa and estacao = :estacao"));
        r.ParamByName(QStringLiteral("codigo_empresa")) = ObterEmpresa();
        r.ParamByName(QStringLiteral("estacao")) = NomeEstacao();
        r.Open();
        if (!r.IsEmpty() && r.FieldByName(QStringLiteral("resolucao_impressora_zebra")).IsNull())
            throw db::Error(QStringLiteral("Resolução da impressora Zebra não informada nos parâmetros da estação ")
                            + NomeEstacao() + QStringLiteral(". Por favor verifique."));
        codigo = r.IsEmpty() ? QStringLiteral("1") : r.FieldByName(QStringLiteral("resolucao_impressora_zebra")).AsString();
    }
    // A code with no template would send nothing and still count the label as printed.
    if (codigo != QLatin1String("1") && codigo != QLatin1String("2") && codigo != QLatin1String("3"))
        throw db::Error(QStringLiteral("Resolução da impressora Zebra (") + codigo
                        + QStringLiteral(") não prevista: use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). Por favor "
                                         "verifique."));

    db::Query layout;
    layout.Add(QStringLiteral("SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi"));
    layout.Add(QStringLiteral("  FROM TERVO_VEN.LAYOUT_EXP L"));
    layout.Add(QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP"));
    layout.Add(QStringLiteral("   AND L.NOVO_LAYOUT = 1"));
    layout.ParamByName(QStringLiteral("ID_LAYOUT_EXP")) = idLayout;
    layout.Open();
    const QString id = idTexto(idLayout);
    if (layout.IsEmpty())
        throw db::Error(QStringLiteral("Layout Etiqueta (") + id + QStringLiteral(") não localizado. Por favor verifique."));
    // Checked even when sqlFixa will replace the SQL, so a layout with no SQL is always refused.
    if (layout.FieldByName(QStringLiteral("SQL")).AsString().trimmed().isEmpty())
        throw db::Error(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + id
                        + QStringLiteral(") está vazio. Por favor verifique."));
    QString modelo;
    const struct {
        const char *codigo, *coluna, *nome;
    } resolucoes[] = {{"1", "LAYOUT_ETIQUETA", "203"}, {"2", "LAYOUT_ETIQUETA_300dpi", "300"},
                      {"3", "LAYOUT_ETIQUETA_600dpi", "600"}};
    // Only the entry matching the code is read, and its column must hold text. For example, code
    // "2" reads LAYOUT_ETIQUETA_300dpi.
    for (const auto &r : resolucoes) {
        if (codigo != QLatin1String(r.codigo))
            continue;
        modelo = layout.FieldByName(QLatin1String(r.coluna)).AsString();
        if (modelo.trimmed().isEmpty())
            throw db::Error(QStringLiteral("O campo Código ZPL %1 dpi do Layout Etiqueta (").arg(QLatin1String(r.nome)) + id
                            + QStringLiteral(") está vazio. Por favor verifique."));
    }

    db::Query dados;
    dados.Add(sqlFixa.isEmpty() ? layout.FieldByName(QStringLiteral("SQL")).AsString() : sqlFixa);
    // Every parameter the SQL names must be in the list and convertible. List entries the SQL does
    // not name are ignored.
    for (const QString &nome : dados.ParamNames()) {
        const TParametrosEtiqueta *p = GetParam(nome);
        if (!p)
            throw db::Error(QStringLiteral("Parâmetro (") + nome + QStringLiteral(") informado no SQL do Layout de Etiqueta (")
                            + id + QStringLiteral(") não previsto na Rotina de Impressão"));
        const auto valor = converter(*p);
        if (!valor)
            throw db::Error(QStringLiteral("Atenção Problemas no parâmetro ") + nome + QStringLiteral(" com valor ")
                            + p->valor.toString() + QStringLiteral(" e tipo de dados ")
                            + QString::number(int(p->tipoDados)));
        dados.ParamByName(nome) = *valor;
    }
    dados.Open();
    LayoutMontado montado;
    montado.resolucao = codigo;
    // One text per result row. A query that returns no rows gives an empty list, so nothing is
    // printed.
    for (dados.First(); !dados.Eof(); dados.Next())
        montado.textos << PreencherModelo(modelo, dados.FieldNames(), dados.CurrentRow());
    return montado;
}

bool TParametrosEtiquetaList::ImprimirLayout(const QString &porta, const QString &sqlFixa, const QString &resolucao,
                                             double idLayout)
{
    // Cleared first, so a MontarLayout that throws leaves resolucaoUsada empty.
    m_resolucaoUsada.clear();
    const LayoutMontado montado = MontarLayout(sqlFixa, resolucao, idLayout);
    m_resolucaoUsada = montado.resolucao;
    for (const QString &texto : montado.textos) {
        EnviarTextoImpressora(texto, porta);
        // The layout's use date is written once per text sent, against "Data_Base".
        SetarDataUtilizacaoLayout(QStringLiteral("Data_Base"), idLayout);
    }
    // Returns true whenever it returns at all, since every failure arrives as an exception.
    return true;
}

int PontosPorMmDaResolucao(const QString &codigo)
{
    // Any code other than "2" or "3", including an empty one, gives 8.
    return codigo == u"2" ? 12 : codigo == u"3" ? 24 : 8;
}

} // namespace tervo
