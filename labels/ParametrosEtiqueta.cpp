/*
 * Turns a label's fields into the named parameters that a layout's SQL declares. The layout text
 * is parsed into a query only to read its parameter names. Each candidate parameter is then added,
 * with its type, only when one of those names matches, and its value is computed at that moment.
 * Rows of the label's extra-parameter query follow at the end, all as text.
 */
#include "DatabaseRoutines.h"
#include "Query.h"
#include "TEtiqueta.h"
#include "U_EtiquetaZPL.h"

#include <QSet>

namespace tervo {

namespace {

// A line id of 0 means no line, so the label's own company code is used instead of the line's.
QVariant empresaDaLinha(const TEtiqueta &e)
{
    if (e.idLinhaProducao != 0)
        return BuscarValor(QStringLiteral("TERVO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                           QStringLiteral("ID_LINHA_PRODUCAO"), QString(), e.idLinhaProducao);
    return e.codigoEmpresa;
}

// An invalid date goes in as a null parameter, not as an invalid date value.
QVariant dataOuNull(const QDateTime &dt) { return dt.isValid() ? QVariant(dt) : QVariant(); }

} // namespace

void MontarParametrosEtiqueta(const TEtiqueta &e, const QString &sqlLayout, int quantidadeEtiquetasInternas,
                              TParametrosEtiquetaList &lista)
{
    // This query is never opened here; it only lists the layout's parameter names, which are then
    // matched case-sensitively.
    db::Query declarada;
    declarada.Add(sqlLayout);
    QSet<QString> nomes;
    for (const QString &n : declarada.ParamNames())
        nomes.insert(n);
    using T = TTipoDados;
    // Only what the layout asks for: each value may cost a database look-up.
    const auto add = [&](const char *nome, T tipo, const std::function<QVariant()> &valor) {
        if (nomes.contains(QLatin1String(nome)))
            lista.Add({QLatin1String(nome), valor(), tipo});
    };
    add("ID_LOTE_ENTRADA", T::Flutuante, [&] { return e.idLoteEntrada; });
    add("NUMERO_CAIXA", T::Texto, [&] { return QVariant(e.numeroCaixa); });
    add("ID_IDIOMA", T::Flutuante, [&] { return e.idIdioma; });
    // Gives the ID of the scale parameter row whose station matches this station's name, with both
    // sides upper-cased so the case of the name does not matter.
    add("MAQUINA", T::Texto, [&] {
        return BuscarValor(QStringLiteral("TERVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                           QStringLiteral("upper(ESTACAO)"), QString(), NomeEstacao().toUpper());
    });
    add("DATA_IMPRESSA", T::DataHora, [&] { return dataOuNull(e.dataImpressa); });
    add("DATA_PRODUCAO", T::DataHora, [&] { return dataOuNull(e.dataProducao); });
    // DATA and DATA_PRODUCAO carry the same production date, just as PESO and PESO_LIQUIDO carry
    // the same net weight, so a layout may use either name.
    add("DATA", T::DataHora, [&] { return dataOuNull(e.dataProducao); });
    add("PESO", T::Flutuante, [&] { return QVariant(e.pesoLiquido); });
    add("NUMERO_LOTE", T::Flutuante, [&] { return QVariant(e.numeroLote); });
    add("DATA_VALIDADE", T::DataHora, [&] { return dataOuNull(e.dataValidade); });
    add("QUANTIDADE", T::Flutuante, [&] { return QVariant(double(e.qtdPC)); });
    add("CODIGO_PRODUTO", T::Texto, [&] { return QVariant(e.codigoProduto); });
    add("TARA_CAIXA", T::Flutuante, [&] { return QVariant(e.taraCaixa); });
    add("TARA_EMBALAGEM", T::Flutuante, [&] { return QVariant(e.taraEmbalagem); });
    add("PESO_BRUTO", T::Flutuante, [&] { return QVariant(e.pesoBruto); });
    add("PESO_LIQUIDO", T::Flutuante, [&] { return QVariant(e.pesoLiquido); });
    add("SEQUENCIAL_PRODUTO", T::Flutuante, [&] { return QVariant(e.sequencialProduto); });
    add("CODIGO_EMPRESA", T::Flutuante, [&] { return empresaDaLinha(e); });
    // EMPRESA is the company only on an ordinary label; an internal label gets the product code as
    // text further down instead.
    if (!e.etiquetaInterna)
        add("EMPRESA", T::Flutuante, [&] { return empresaDaLinha(e); });
    add("CLIENTE", T::Flutuante, [&] { return e.codigoCliente; });
    add("CODIGO_FABRICA", T::Texto, [&] { return QVariant(e.codigoFabricaCodBar); });
    add("PRODUTO_SIMILAR", T::Texto, [&] { return e.codigoProdutoSimilar; });
    add("SEQUENCIAL_PRODUTO_SIMILAR", T::Flutuante, [&] { return e.sequencialProdutoSimilar; });
    add("ID_CARCACA_PESAGEM", T::Flutuante, [&] { return e.idCarcacaPesagem; });
    add("CRACHA", T::Texto, [&] { return QVariant(e.cracha); });
    add("DATA_ABATE", T::DataHora, [&] { return e.dataAbate; });
    add("EMPRESA_CONECTADA", T::Flutuante, [&] { return ObterEmpresa(); });
    add("ID_PALLET", T::Flutuante, [&] { return e.idPallet; });
    add("ID_GANCHEIRA", T::Flutuante, [&] { return e.idGancheira; });
    add("BANDA", T::Inteiro, [&] { return QVariant(e.banda); });
    add("RASTREABILIDADE", T::Texto, [&] { return QVariant(e.rastreabilidade); });
    add("ID_TABELA_PCP", T::Flutuante, [&] { return e.idTabelaPcp; });
    add("ID_ITEM_TABELA_PCP", T::Flutuante, [&] { return e.idItemTabelaPcp; });
    // REPRESENTANTE and QUANTIDADE_ETIQUETAS both receive the count of internal labels passed in.
    if (e.etiquetaInterna) {
        add("REPRESENTANTE", T::Inteiro, [&] { return QVariant(quantidadeEtiquetasInternas); });
        add("QUANTIDADE_ETIQUETAS", T::Inteiro, [&] { return QVariant(quantidadeEtiquetasInternas); });
        add("EMPRESA", T::Texto, [&] { return QVariant(e.codigoProduto); });
        add("CODIGO_BARRA", T::Texto, [&] { return QVariant(e.codigoBarrasEtiquetaInterna); });
    }
    // The extra rows are added whether or not the layout declares them, as text and after every
    // built-in parameter. The loop rewinds the query first and leaves it at its end.
    if (e.Q_ParametrosAdicionais) {
        db::Query &extra = *e.Q_ParametrosAdicionais;
        for (extra.First(); !extra.Eof(); extra.Next())
            lista.Add({extra.FieldByName(QStringLiteral("parametro")).AsString(),
                       QVariant(extra.FieldByName(QStringLiteral("valor")).AsString()), TTipoDados::Texto});
    }
}

} // namespace tervo
