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
// The cross joins keep the production record as SQLite's outer loop, read by
// the day or by the id and change counter (PostgreSQL plans them as inner joins).
// "id_producao_automatica is not null" is left out: true of a key, and SQLite
// would read it as a range over the whole key.
// The unary plus keeps SQLite off the pre-label index for the rows without one:
// they share one key (null) across every day.
// The two halves never share a record (with a pre-label or without), so they are
// appended as they come, not compared column by column. Nor are they sorted:
// the monitor's model keeps its rows in id order itself, for a fraction of what
// sorting whole rows by a numeric key costs PostgreSQL.
// Each row carries the statement's own horizon of change counters (see
// tervo_pcp.pkg_producao_automatica.horizonte_versao): the next refresh reads from it.
// `periodo` and `filtro` read the production record by the alias %1.
QStringList monitor(const char *periodo, const char *filtro)
{
    const auto de = [](const char *condicoes, const char *alias) {
        return QString::fromUtf8(condicoes).replace(QStringLiteral("%1"), QLatin1String(alias));
    };
    const char *dataCriacao =
        "replace(replace(replace(cast(pa.data_criacao as varchar(19)), '-', ''), ' ', ''), ':', '') data_criacao,";
    const char *horizonte =
        "       (select tervo_pcp.pkg_producao_automatica.horizonte_versao() from dual) horizonte";
    // A record whose lot entry was cancelled for its label says so, with the
    // reason. The cancellations of the records read are gathered once, not
    // looked up record by record.
    QStringList sql = L({"select pa.id_producao_automatica, cast(pa.id_pre_etiqueta as varchar(20)) id_pre_etiqueta,",
                         "       pa.id_linha_producao,", dataCriacao,
                         "       pa.mensagem_erro || case when c.motivo is not null then ' (cancelado: ' || c.motivo || ')' end"
                         " mensagem,",
                         "       replace(replace(replace(cast(le.data_etiqueta as varchar(19)), '-', ''), ' ', ''), ':', '')"
                         " data_etiqueta,",
                         "       nvl(le.id_tabela_pcp, pa.id_tabela_pcp) op, le.numero_caixa,",
                         "       le.peso + case when nvl(pr.tara_producao, 0) <> 0 then pr.tara_producao else le.tara_total end peso,",
                         "       case when nvl(pr.tara_producao, 0) <> 0 then pr.tara_producao else le.tara_total end tara,",
                         "       nvl(le.peso, pe.peso_liquido) peso_liquido, pr.codigo_produto, pr.descricao descproduto,",
                         "       le.quantidade qtd_pecas,", horizonte,
                         "  from tervo_pcp.producao_automatica pa",
                         " cross join tervo_pcp.pre_etiqueta pe",
                         " cross join tervo_ven.produto pr",
                         "  left join tervo_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada",
                         "  left join (select n.id_lote_entrada, max(n.motivo) motivo",
                         "               from tervo_pcp.lote_entrada_nao_impresso n",
                         "              where n.id_lote_entrada in (select p.id_lote_entrada",
                         "                                            from tervo_pcp.producao_automatica p",
                         "                                           where p.id_lote_entrada is not null"});
    sql << de(periodo, "p") << de(filtro, "p") + u')';
    sql << L({"              group by n.id_lote_entrada) c on c.id_lote_entrada = pa.id_lote_entrada",
              " where pe.id_pre_etiqueta = pa.id_pre_etiqueta and pr.sequencial_produto = pe.sequencial_produto"});
    sql << de(periodo, "pa");
    sql << L({"   and (:id_linha_producao = 0 or pa.id_linha_producao = :id_linha_producao)",
              "   and pa.origem_automatica = 1"});
    sql << de(filtro, "pa");
    // A record without a pre-label is a time and a message: no box, so no order either.
    sql << L({"union all",
              "select pa.id_producao_automatica, null, pa.id_linha_producao,", dataCriacao, " pa.mensagem_erro, null,",
              "       null, null, null, null, null, null, null, null,", horizonte,
              "  from tervo_pcp.producao_automatica pa",
              " where +pa.id_pre_etiqueta is null"});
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
