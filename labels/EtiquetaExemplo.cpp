#include "EtiquetaExemplo.h"

#include "Query.h"

#include <QCoreApplication>

namespace tervo {

namespace {

/// The line's last box that stands (not cancelled).
bool ultimaCaixa(const QString &banco, double idLinha, TEtiqueta &e)
{
    db::Query q(banco);
    q.Add(QStringLiteral("select le.id_lote_entrada, le.numero_caixa, le.peso,"));
    q.Add(QStringLiteral("       le.sequencial_produto, p.codigo_produto, le.data_producao, le.data_validade, le.data_impressa,"));
    q.Add(QStringLiteral("       le.id_idioma, le.tara_embalagem, le.tara_caixa, le.id_tabela_pcp, le.id_item_tabela_pcp,"));
    q.Add(QStringLiteral("       le.data_abate, le.id_ordem_venda"));
    q.Add(QStringLiteral("  from tervo_pcp.lote_entrada le, tervo_ven.produto p"));
    q.Add(QStringLiteral(" where p.sequencial_produto = le.sequencial_produto"));
    q.Add(QStringLiteral("   and le.id_lote_entrada = (select max(x.id_lote_entrada) from tervo_pcp.lote_entrada x"));
    q.Add(QStringLiteral("                              where x.id_linha_producao = :id_linha_producao"));
    q.Add(QStringLiteral("                                and nvl(x.cancelado, 0) = 0)"));
    q.ParamByName(QStringLiteral("id_linha_producao")) = idLinha;
    q.Open();
    if (q.IsEmpty())
        return false;
    const auto f = [&](const char *c) { return q.FieldByName(QLatin1String(c)); };
    e.idLoteEntrada = f("id_lote_entrada").AsFloat();
    e.idLoteEntradaGerado = e.idLoteEntrada;
    e.numeroCaixa = f("numero_caixa").AsString();
    // As the line's box label record carries them (no pieces, no tare but an
    // added one): a layout that prints the box's pieces and gross weight reads
    // them from the lot entry in its own SQL, and the picture then shows what
    // the printer got.
    e.pesoLiquido = f("peso").AsFloat();
    e.pesoBruto = e.pesoLiquido;
    e.qtdPC = 0;
    e.sequencialProduto = f("sequencial_produto").AsFloat();
    e.codigoProduto = f("codigo_produto").AsString();
    e.dataProducao = f("data_producao").AsDateTime();
    e.dataValidade = f("data_validade").AsDateTime();
    e.dataImpressa = f("data_impressa").IsNull() ? e.dataProducao : f("data_impressa").AsDateTime();
    if (!f("id_idioma").IsNull())
        e.idIdioma = f("id_idioma").AsFloat();
    e.taraEmbalagem = f("tara_embalagem").AsFloat();
    e.taraCaixa = f("tara_caixa").AsFloat();
    e.idTabelaPcp = f("id_tabela_pcp").Value();
    e.idItemTabelaPcp = f("id_item_tabela_pcp").Value();
    e.dataAbate = f("data_abate").Value();
    e.idOrdemVenda = f("id_ordem_venda").Value();
    return true;
}

/// Values a box of the plant's first product could have: each differs from
/// the others, so a field shown in the wrong place is seen.
void valoresDeExemplo(const QString &banco, TEtiqueta &e)
{
    db::Query q(banco);
    q.Add(QStringLiteral("select p.sequencial_produto, p.codigo_produto, p.codigo_empresa from tervo_ven.produto p"));
    q.Add(QStringLiteral(" where p.sequencial_produto = (select min(x.sequencial_produto) from tervo_ven.produto x)"));
    q.Open();
    if (!q.IsEmpty()) {
        e.sequencialProduto = q.FieldByName(QStringLiteral("sequencial_produto")).AsFloat();
        e.codigoProduto = q.FieldByName(QStringLiteral("codigo_produto")).AsString();
        e.codigoEmpresa = q.FieldByName(QStringLiteral("codigo_empresa")).Value();  // a layout without a line asks for it
    }
    e.numeroCaixa = QStringLiteral("12345678");
    e.pesoLiquido = 24.79;
    e.pesoBruto = 25.34;
    e.qtdPC = 12;
    e.taraEmbalagem = 0.15;
    e.taraCaixa = 0.4;
    e.numeroLote = 4321;
    const QDateTime hoje(QDate::currentDate(), QTime(8, 30));
    e.dataProducao = hoje;
    e.dataImpressa = hoje;
    e.dataValidade = hoje.addDays(30);
}

} // namespace

TEtiqueta EtiquetaDeExemplo(const QString &banco, double idLinha, QString *origem)
{
    TEtiqueta e;
    e.dataBaseName = banco;
    e.idLinhaProducao = idLinha;
    if (idLinha > 0 && ultimaCaixa(banco, idLinha, e)) {
        if (origem)
            *origem = QCoreApplication::translate("tervo::EtiquetaExemplo", "valores da última caixa da linha (%1)")
                          .arg(e.numeroCaixa);
        return e;
    }
    valoresDeExemplo(banco, e);
    if (origem)
        *origem = QCoreApplication::translate("tervo::EtiquetaExemplo", "valores de exemplo");
    return e;
}

} // namespace tervo
