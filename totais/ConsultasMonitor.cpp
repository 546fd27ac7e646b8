#include "ConsultasMonitor.h"

#include "SqlTokenizer.h"

namespace tervo::ConsultasMonitor {

namespace {
constexpr auto L = db::linhasSql;
} // namespace

namespace {
// The monitor's statement, whole-day or incremental. Written in portable SQL:
// ANSI joins for the outer joins, and a range on data_criacao instead of
// trunc() so that its index serves the refresh. Dates come back as
// "yyyymmddhh24miss" text, which the monitor reads with a fixed-format parser
// (a date-time value per row costs a text parse and a time-zone look-up).
// The outer joins keep the production record as SQLite's outer loop, read by
// the day or by the id and change counter.
// "id_producao_automatica is not null" is left out: true of a key, and SQLite
// would read it as a range over the whole key.
// One pass over the day's records: a box (a record with a pre-label, its
// product and origin automatic) with its pre-label, product and lot entry; a
// record without a pre-label is a time and a message, with no box and so no
// order either. Any other record is not shown.
// The rows come in no order: the monitor's model keeps its rows in id order
// itself, for a fraction of what sorting whole rows by a numeric key costs
// PostgreSQL.
// A record whose lot entry was cancelled for its label says so, with the
// reason: the cancellations of the records read are gathered once, not looked
// up record by record, from the records read (the cross join keeps them SQLite's
// outer loop, read by their own index: the cancellations of every day are not).
// Each row carries the statement's own horizon of change counters (see
// tervo_pcp.pkg_producao_automatica.horizonte_versao): the next refresh reads from it.
// `periodo` and `filtro` read the production record by the alias %1.
QStringList monitor(const char *periodo, const char *filtro)
{
    const auto de = [](const char *condicoes, const char *alias) {
        return QString::fromUtf8(condicoes).replace(QStringLiteral("%1"), QLatin1String(alias));
    };
    QStringList sql = L({
        "select pa.id_producao_automatica, cast(pa.id_pre_etiqueta as varchar(20)) id_pre_etiqueta,",
        "       pa.id_linha_producao,",
        "       replace(replace(replace(cast(pa.data_criacao as varchar(19)), '-', ''), ' ', ''), ':', '') data_criacao,",
        "       case when pa.id_pre_etiqueta is null then pa.mensagem_erro",
        "            else pa.mensagem_erro || case when c.motivo is not null then ' (cancelado: ' || c.motivo || ')' end",
        "       end mensagem,",
        "       replace(replace(replace(cast(le.data_etiqueta as varchar(19)), '-', ''), ' ', ''), ':', '') data_etiqueta,",
        "       case when pa.id_pre_etiqueta is not null then nvl(le.id_tabela_pcp, pa.id_tabela_pcp) end op,",
        "       le.numero_caixa,",
        "       le.peso + case when nvl(pr.tara_producao, 0) <> 0 then pr.tara_producao else le.tara_total end peso,",
        "       case when nvl(pr.tara_producao, 0) <> 0 then pr.tara_producao else le.tara_total end tara,",
        "       nvl(le.peso, pe.peso_liquido) peso_liquido, pr.codigo_produto, pr.descricao descproduto,",
        "       le.quantidade qtd_pecas,",
        "       (select tervo_pcp.pkg_producao_automatica.horizonte_versao() from dual) horizonte",
        "  from tervo_pcp.producao_automatica pa",
        "  left join tervo_pcp.pre_etiqueta pe on pe.id_pre_etiqueta = pa.id_pre_etiqueta",
        "  left join tervo_ven.produto pr on pr.sequencial_produto = pe.sequencial_produto",
        "  left join tervo_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada and pa.id_pre_etiqueta is not null",
        "  left join (select n.id_lote_entrada, max(n.motivo) motivo",
        "               from tervo_pcp.producao_automatica p",
        "              cross join tervo_pcp.lote_entrada_nao_impresso n",
        "              where n.id_lote_entrada = p.id_lote_entrada and n.motivo is not null"});
    sql << de(periodo, "p") << de(filtro, "p");
    sql << L({"              group by n.id_lote_entrada) c on c.id_lote_entrada = pa.id_lote_entrada",
              " where (pa.id_pre_etiqueta is null or (pr.sequencial_produto is not null and pa.origem_automatica = 1))"});
    sql << de(periodo, "pa");
    sql << L({"   and (:id_linha_producao = 0 or pa.id_linha_producao = :id_linha_producao)"});
    sql << de(filtro, "pa");
    return sql;
}
} // namespace

QStringList mainTable()
{
    return monitor("   and %1.data_criacao >= :data_criacao and %1.data_criacao < :data_seguinte", "");
}

QStringList mainTableNovos()
{
    // The day's range is read through coalesce() so that the planners find the
    // few new or changed records by their counter, not the whole day. Not by id:
    // ids are drawn before their commit, and a record that commits after a newer
    // one was shown has a lower id.
    return monitor("   and coalesce(%1.data_criacao, :data_seguinte) >= :data_criacao"
                   " and coalesce(%1.data_criacao, :data_seguinte) < :data_seguinte",
                   "   and %1.versao >= :horizonte");
}

QStringList progressoItem()
{
    return L({"select i.quantidade_produzir, i.tipo_unidade_medida, nvl(t.caixas, 0) caixas, nvl(t.peso, 0) peso",
              "  from tervo_pcp.item_tabela_pcp i",
              "  join tervo_ven.produto pr on pr.sequencial_produto = i.sequencial_produto",
              "  left join tervo_pcp.item_tabela_pcp_produzido t on t.id_item_tabela_pcp = i.id_item_tabela_pcp",
              " where i.id_tabela_pcp = :id_tabela_pcp and pr.codigo_produto = :codigo_produto",
              " order by i.id_item_tabela_pcp"});
}

} // namespace tervo::ConsultasMonitor
