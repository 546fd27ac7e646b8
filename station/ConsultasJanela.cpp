/*
 * Builds the SQL text, in Oracle's dialect (dual, nvl, sysdate, user), for the station window's
 * own queries, one function per statement. Each statement comes back as a QStringList of lines.
 * Its named binds (:codigo_empresa, :NOME_ESTACAO, :ID_LINHA_PRODUCAO, :estacao) are left for the
 * caller to bind before running it. empresa and validaTodasLinhasAplipack share one rule for which
 * lines a user may see. listError builds no query on a table: it turns a static array into a chain
 * of selects from dual, so the report reads the error codes like any other result set.
 */
#include "ConsultasJanela.h"

#include "SqlTokenizer.h"

namespace tervo::ConsultasJanela {

namespace {
constexpr auto L = db::linhasSql;

// Select list of the second branch of empresa. A union pairs columns by position, so these 24
// columns must keep the count and order of the 24 constant columns in the first branch.
constexpr const char *kColunasLinha =
    "       l.id_linha_producao, l.codigo_empresa, l.descricao, l.codigo_almoxarifado_producao,"
    " l.FORNECEDOR_ESTEIRA_AUTOMAT, l.UTILIZA_ESTEIRA_AUTOMATIZADA, l.ID_LAYOUT_PRE_ETQ_PRODUTO,"
    " l.LAYOUT_PRE_ETQ_QUANTIDADE, l.TIPO_PROCESSO, l.CODIGO_FABRICA, l.DESATIVAR_CONTROLE_PC_PRODUZ,"
    " l.PERMITE_SELECIONAR_OP, l.LOTE_ABATE_ETIQUETA_OP_DESTINO, l.INFORMAR_QTDE_PECAS, l.POSSUI_ETAPAS_PRODUCAO,"
    " l.LOCALIZA_OP_SAID_PROD_CODBARRA, l.IDENTIFICA_PRODUTO_PRODUZIR, l.PERMITE_ALT_DT_IMPRES_SD_PRD,"
    " l.ID_LAYOUT_ETQ_ENTRADA_DESOSSA, l.ID_LAYOUT_PRE_ETQ_ERRO, l.IMPRIME_ETIQUETA_ERRO, l.timeout_pesagem,"
    " l.host_automatizacao, l.port_automatizacao";
} // namespace

// Lists a pseudo-line 'TODAS' (id 0, company 1, automatic conveyor 1, error label 1, weighing
// timeout 7000) together with each active automated line in a permitted company that the session
// user (trim(user)) is linked to. Plain union drops duplicate rows. Order by 3 sorts by descricao,
// so 'TODAS' takes its alphabetical place among the lines rather than a fixed first place.
QStringList empresa()
{
    return L({"select 0 id_linha_producao, 1 codigo_empresa, 'TODAS' descricao, null codigo_almoxarifado_producao,",
              "       null FORNECEDOR_ESTEIRA_AUTOMAT, 1 UTILIZA_ESTEIRA_AUTOMATIZADA, null ID_LAYOUT_PRE_ETQ_PRODUTO,",
              "       null LAYOUT_PRE_ETQ_QUANTIDADE, null TIPO_PROCESSO, null CODIGO_FABRICA,",
              "       null DESATIVAR_CONTROLE_PC_PRODUZ, null PERMITE_SELECIONAR_OP, null LOTE_ABATE_ETIQUETA_OP_DESTINO,",
              "       null INFORMAR_QTDE_PECAS, null POSSUI_ETAPAS_PRODUCAO, null LOCALIZA_OP_SAID_PROD_CODBARRA,",
              "       null IDENTIFICA_PRODUTO_PRODUZIR, null PERMITE_ALT_DT_IMPRES_SD_PRD, null ID_LAYOUT_ETQ_ENTRADA_DESOSSA,",
              "       null ID_LAYOUT_PRE_ETQ_ERRO, 1 IMPRIME_ETIQUETA_ERRO, 7000 timeout_pesagem,",
              "       null host_automatizacao, null port_automatizacao",
              "  from dual",
              "union",
              "select", kColunasLinha,
              "  from tervo_pcp.linha_producao l, tervo_pcp.usuario_linha_producao u",
              " where l.ativa = 1 and l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1",
              "   and l.codigo_empresa in (select e.codigo_empresa from tervo.empresas_permitidas e)",
              "   and u.id_linha_producao = l.id_linha_producao and u.usuario = trim(user)",
              " order by 3"});
}

// Same filter as the second branch of empresa, narrowed to lines whose conveyor supplier is
// 'Aplipack'. It has fewer columns, no pseudo-line and no ordering.
QStringList validaTodasLinhasAplipack()
{
    return L({"select l.id_linha_producao, l.codigo_empresa, l.descricao, l.timeout_pesagem, l.host_automatizacao,",
              "       l.port_automatizacao",
              "  from tervo_pcp.linha_producao l, tervo_pcp.usuario_linha_producao u",
              " where l.ativa = 1 and l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1",
              "   and l.codigo_empresa in (select e.codigo_empresa from tervo.empresas_permitidas e)",
              "   and u.id_linha_producao = l.id_linha_producao and u.usuario = trim(user)",
              "   and l.fornecedor_esteira_automat = 'Aplipack'"});
}

// Company parameters for :codigo_empresa. Both inner joins mean a company lacking a row in
// tervo_pcp.parametros or parametro_numero_etiqueta returns no row at all. The left join on
// tervo_pec.parametros lets habilitado_ue fall back to 0 when that row is absent. hora_transacao
// is taken from the database clock, not the station's.
QStringList parametros()
{
    return L({"select nvl(cast(t.producao as varchar(20)), '') PRODUCAO,",
              "       nvl(cast(t.reprocessamento as varchar(20)), '') REPROCESSAMENTO,",
              "       nvl(cast(t.reclassificacao as varchar(20)), '') RECLASSIFICACAO, t.miudos, t.desossa,",
              "       to_char(t.hora_inicio_dia, 'HH24:MI') hora_inicio_dia, to_char(sysdate, 'HH24:MI') hora_transacao,",
              "       t.atualiza_tara_embalagem, t.informar_layout_reprocesso, t.impressao_automatica_producao,",
              "       t.impressao_automatica_miudos, t.impressao_automatica_tendal, t.sql_carne_com_osso,",
              "       t.utiliza_estocagem_producao, t.utiliza_estocagem_miudos, t.tipo_mov_industrializado,",
              "       t.tara_carretilha, t.tara_gancheira, t.desmontar_pallet_ler_etq_exp,",
              "       nvl(pp.habilitado_ue, 0) habilitado_ue, t.imprime_lote_abate_testeira, t.utiliza_controle_paradas,",
              "       t.id_motivo_estorno, p.imprime_empresa, e.sif",
              "  from tervo_fis.empresa e",
              "  join tervo_pcp.parametros t on t.codigo_empresa = e.codigo_empresa",
              "  join tervo_pcp.parametro_numero_etiqueta p on p.codigo_empresa = e.codigo_empresa",
              "  left join tervo_pec.parametros pp on pp.codigo_empresa = e.codigo_empresa",
              " where e.codigo_empresa = :codigo_empresa"});
}

// Scale and printer settings for one station of one company. The left join keeps only items marked
// default (PADRAO 1 or null). nvl prefers that item's port and baud rate over the header's. The
// printer columns are aliased in upper case, the names impressorasDaEstacao looks up.
QStringList parametrosProducao()
{
    return L({"select p.id_parametro_balanca, p.estacao, p.codigo_empresa,",
              "       nvl(pbi.porta, p.porta) porta, nvl(pbi.bits_segundos, p.bits_segundos) bits_segundos,",
              "       b.nome_modelo_balanca, pbi.comunicacao, pbi.ip, pbi.ip_porta,",
              "       p.porta_impressora_1 PORTA_IMPRESSORA_1, p.porta_impressora_2 PORTA_IMPRESSORA_2,",
              "       p.resolucao_impressora_zebra",
              "  from TERVO_PCP.PARAMETRO_BALANCA P",
              "  left join TERVO_PCP.PARAMETRO_BALANCA_ITEM PBI",
              "       on PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA and NVL(PBI.PADRAO, 1) = 1",
              "  left join TERVO_PCP.BALANCA B on B.ID_BALANCA = PBI.ID_BALANCA",
              " where P.ESTACAO = :NOME_ESTACAO and P.CODIGO_EMPRESA = :CODIGO_EMPRESA"});
}

// Processes of :ID_LINHA_PRODUCAO whose output weighing is manual ('M'), in sequence order. Only
// 'A' reads as Automática; any other value, null included, reads as Manual. POSSUI_PROCESSO_IRMAO
// counts the line's processes with the same AGRUPAR, the row itself included, so 1 means no
// sibling. A null AGRUPAR matches nothing and gives 0.
QStringList processo()
{
    return L({"select lp.ID_LINHA_PRODUCAO_PROCESSO, lp.ID_LINHA_PRODUCAO, lp.ID_PROCESSO, p.DESCRICAO_PROCESSO,",
              "       lp.SEQUENCIA, lp.PESAGEM_ENTRADA,",
              "       case when lp.PESAGEM_ENTRADA = 'A' then 'Automática' else 'Manual' end DESCRICAO_ENTRADA,",
              "       case when lp.PESAGEM_SAIDA = 'A' then 'Automática' else 'Manual' end DESCRICAO_SAIDA,",
              "       lp.PESAGEM_SAIDA, lp.AGRUPAR, lp.IMPRIMIR_ETIQUETA, lp.CODIGO_ALMOXARIFADO,",
              "       (select count(1) from TERVO_PCP.LINHA_PRODUCAO_PROCESSO x",
              "         where x.ID_LINHA_PRODUCAO = lp.ID_LINHA_PRODUCAO and x.AGRUPAR = lp.AGRUPAR) POSSUI_PROCESSO_IRMAO",
              "  from TERVO_PCP.PROCESSO P, TERVO_PCP.LINHA_PRODUCAO_PROCESSO LP",
              " where P.ID_PROCESSO = LP.ID_PROCESSO",
              "   and LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO",
              "   and LP.PESAGEM_SAIDA = 'M'",
              " order by LP.SEQUENCIA"});
}

// PLC tag names read from the same parametro_balanca rows as parametrosProducao, but bound as
// :codigo_empresa and :estacao.
QStringList parametrosPLC()
{
    return L({"select plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, plc_tag_write_item1",
              "  from tervo_pcp.parametro_balanca",
              " where codigo_empresa = :codigo_empresa and estacao = :estacao"});
}

// Error code table for the report, in array order.
QStringList listError()
{
    struct Linha {
        // Code, description and two sample reader strings; entries past ERROR_0010 have no
        // samples.
        const char *codigo, *descricao, *label1, *label2;
    };
    // These texts are pasted between SQL quotes without escaping, so an apostrophe must already be
    // doubled: "tag''s" yields tag's. Descriptions are read as UTF-8, codes and labels as Latin-1.
    static const Linha linhas[] = {
        {"ERROR_0001", "Não leitura de pré-etiqueta na balança", "CB1_Balanza = 0000000000000000000000 Peso = 12345g",
         "0000000000000000000000%12345g"},
        {"ERROR_0002", "Não leitura de peso na balança", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g",
         "CCCCCCCCCSSSSSSSSSSTPP%00000g"},
        {"ERROR_0003", "Peso fora do range ou diferente com o primário", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g",
         "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0004", "Código não gerado no encaixotamento (Caixa não existe)",
         "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g", "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0005", "Código com etiqueta de caixa gerada (Caixa já utilizada)",
         "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g", "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0006", "Código sem ordem de produção", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g",
         "CCCCCCCCCSSSSSSSSSSTPP"},
        {"ERROR_0007", "Peso médio não coincide com pesagem", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g",
         "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0008", "Peso abaixo do permitido", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g",
         "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0009", "Peso acima do permitido", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g",
         "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0010", "ERROR_0010: Não leitura de quantidade de peças", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g",
         "CCCCCCCCCSSSSSSSSSST00%12345g"},
        {"ERROR_0011", "Quantidade de peças abaixo do permitido", "", ""},
        {"ERROR_0012", "Quantidade de peças acima do permitido", "", ""},
        {"ERROR_0013", "Quantidade de OP acima do permitido", "", ""},
        {"ERROR_0014", "Linha de produção não está ativa ou não pertence a linha automática", "", ""},
        {"ERROR_0015", "Utilização de peso padrão fora do limite mínimo e máximo permitidos", "", ""},
        {"ERROR_0016", "Item já concluído!", "", ""},
        {"ERROR_0017", "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a matéria "
                       "prima que entrou na produção!", "", ""},
        {"ERROR_0018", "Coleta de amostra não realizada!", "", ""},
        {"ERROR_0019", "Layout de etiqueta com diferença no tamanho de caracteres permitidos.", "", ""},
        {"ERROR_0020", "Caixa selecionada para Coleta de Amostra.", "", ""},
        {"ERROR_0021", "O.P já atingiu a quantidade de peso programada para este produto.", "", ""},
        {"ERROR_0022", "Falta pesar o restante da O.P", "", ""},
        {"ERROR_9992", "Erro na impressão da etiqueta testeira", "", ""},
        {"ERROR_9993", "Erro ao montar estrutura de leitura: Quantidade de tag''s divergente", "", ""},
        {"ERROR_9994", "Erro ao buscar nomes da tag''s na tabela de parâmetros", "", ""},
        {"ERROR_9995", "Tag referente ao servidor divergente ou não parametrizada", "", ""},
        {"ERROR_9996", "Tag referente ao identificador de leitura divergente ou não parametrizada", "", ""},
        {"ERROR_9997", "Tag referente aos dados da balança divergente ou não parametrizada", "", ""},
        {"ERROR_9998", "Tag referente a confirmação de leitura divergente ou não parametrizada", "", ""},
        {"ERROR_9999", "Erro geral", "", ""},
    };
    QStringList sql;
    int ordem = 0;
    // The running ordem becomes each row's sort key.
    for (const Linha &l : linhas) {
        // Only the first row has no "union all " prefix; for example, row 1 starts "union all
        // select 1 ordem, 'ERROR_0002' CODIGO, ...". The texts go in last, through one
        // multi-argument arg, so the "%12345g" inside a label is never taken for a placeholder.
        sql << QStringLiteral("%1select %2 ordem, '%3' CODIGO, '%4' DESCRICAO, '%5' LABEL1, '%6' LABEL2 from dual")
                   .arg(ordem ? QStringLiteral("union all ") : QString())
                   .arg(ordem)
                   .arg(QLatin1String(l.codigo), QString::fromUtf8(l.descricao), QLatin1String(l.label1),
                        QLatin1String(l.label2));
        ++ordem;
    }
    // Applies to the whole union all chain, so rows come back sorted by ordem.
    sql << QStringLiteral("order by 1");
    return sql;
}

} // namespace tervo::ConsultasJanela
