// What the raw material that entered production still allows a box to take.
#include "RastreioOrigem.h"

#include "Query.h"
#include "SqlTokenizer.h"

namespace tervo {

// Groups the traced item's lot entries into one row: Recepcionado sums the weights of entries tied
// to a receiving item, Produzido sums those with a PCP table but neither a receiving item nor a
// return lot item, and Saldo is their difference. The plain joins need at least one lot entry, the
// receipt and the product row, and items with ignorar_recepcao set are left out; any of these
// gives no row. Example: entries of 500 received, 120 produced and 30 from a return give 500, 120
// and Saldo 380.
TRastreioOrigem CarregarRastreioOrigem(const QVariant &idRecepcaoItemRastreado, const QString &dataBaseName)
{
    // The statement goes in line by line, each literal read as UTF-8.
    db::Query q(dataBaseName);
    for (const char *linha : {
             "SELECT r.id_recepcao_produto id_ordemRecebimento, r.data_recepcao, r.codigo_unidade_medida,",
             "       i.id_recepcao_item_rastreado,",
             "       NVL(SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso ELSE 0 END), 0) Recepcionado,",
             "       NVL(SUM(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL",
             "                     AND l.id_item_lote_devolucao IS NULL THEN l.peso ELSE 0 END), 0) Produzido,",
             "       NVL(SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso ELSE 0 END), 0)",
             "       - NVL(SUM(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL",
             "                       AND l.id_item_lote_devolucao IS NULL THEN l.peso ELSE 0 END), 0) Saldo",
             "  FROM tervo_pcp.recepcao_item_rastreado i, tervo_ven.recepcao_produto r, tervo_ven.produto pr,",
             "       tervo_pcp.lote_entrada l",
             " WHERE i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado",
             "   AND r.id_recepcao_produto = i.id_recepcao_produto",
             "   AND pr.sequencial_produto = i.sequencial_produto",
             "   AND l.id_rastreio_origem = i.id_recepcao_item_rastreado",
             "   AND nvl(i.ignorar_recepcao,0) = 0",
             " GROUP BY r.id_recepcao_produto, r.data_recepcao, r.codigo_unidade_medida, i.id_recepcao_item_rastreado"})
        q.Add(QString::fromUtf8(linha));
    // The id is bound as given, with no conversion, unlike QuantidadePecasRestantes.
    q.ParamByName(QStringLiteral("id_recepcao_item_rastreado")) = idRecepcaoItemRastreado;
    q.Open();
    TRastreioOrigem r;
    // No row: the caller gets zeros, a null QDateTime and an empty unit, and idRastreioOrigem
    // stays 0, which tells this case apart from an item that has a row.
    if (q.IsEmpty())
        return r;
    // Ids are read as floating point to fit the double fields of TRastreioOrigem, so ids above
    // 2^53 would lose precision.
    r.idOrdemRecebimento = q.FieldByName(QStringLiteral("id_ordemRecebimento")).AsFloat();
    r.idRastreioOrigem = q.FieldByName(QStringLiteral("id_recepcao_item_rastreado")).AsFloat();
    r.dataRecebimento = q.FieldByName(QStringLiteral("data_recepcao")).AsDateTime();
    r.pesoRecepcionado = q.FieldByName(QStringLiteral("Recepcionado")).AsFloat();
    r.pesoProduzido = q.FieldByName(QStringLiteral("Produzido")).AsFloat();
    r.saldoProduzir = q.FieldByName(QStringLiteral("Saldo")).AsFloat();
    r.unidadeMedida = q.FieldByName(QStringLiteral("codigo_unidade_medida")).AsString();
    return r;
}

// The list is built on the first call and kept for the program's life; C++ runs that first
// initialisation once even with several threads, and every caller gets a reference to the same
// list. The result is the item's entry heads times its deboning factor, less three kinds of boxed
// pieces, rounded to two places; it turns negative when more was boxed than the heads allow.
const QStringList &sqlQuantidadePecasRestantes()
{
    // Heads that entered the order (deboning weighings and the carcasses of its
    // slaughter day), converted to pieces by the item's factor, less the pieces
    // already boxed for the product, its group and the compositions it takes part in.
    static const QStringList sql = db::linhasSql({
             "SELECT ROUND(X.QUANTIDADE_PC_ENTRADA_CONV - (X.QUANTIDADE_PC_SAIDA_PRODUTO + X.QUANTIDADE_PC_SAIDA_GRUPO",
             "             + X.QUANTIDADE_PC_COMPOSICAO), 2) QUANTIDADE_PC_RESTANTE,",
             "       X.QUANTIDADE_CABECA_ENTRADA, X.QUANTIDADE_PC_ENTRADA_CONV, X.QUANTIDADE_PC_SAIDA_PRODUTO,",
             "       X.QUANTIDADE_PC_SAIDA_GRUPO, X.QUANTIDADE_PC_COMPOSICAO",
             "  FROM (SELECT Y.QUANTIDADE_CABECA_ENTRADA, Y.QUANTIDADE_CABECA_ENTRADA * Y.FATOR QUANTIDADE_PC_ENTRADA_CONV,",
             "               Y.QUANTIDADE_PC_SAIDA_PRODUTO, ROUND(Y.SAIDA_GRUPO * Y.FATOR, 2) QUANTIDADE_PC_SAIDA_GRUPO,",
             "               Y.COMPOSICAO_GRUPO + Y.COMPOSICAO_PRODUTO QUANTIDADE_PC_COMPOSICAO",
             "          FROM (SELECT I.FATOR_RASTREABILIDADE_DESOSSA FATOR,",
             "                       NVL((SELECT SUM(L.QUANTIDADE) FROM TERVO_PCP.LOTE_ENTRADA L",
             "                             WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP",
             "                               AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO), 0) QUANTIDADE_PC_SAIDA_PRODUTO,",
             "                       NVL((SELECT SUM(CASE WHEN II.FATOR_RASTREABILIDADE_DESOSSA = 0 THEN L.QUANTIDADE",
             "                                       ELSE L.QUANTIDADE / NVL(II.FATOR_RASTREABILIDADE_DESOSSA, 1) END)",
             "                              FROM TERVO_PCP.LOTE_ENTRADA L, TERVO_VEN.PRODUTO PL, TERVO_PCP.ITEM_TABELA_PCP II",
             "                             WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP",
             "                               AND PL.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO",
             "                               AND PL.ID_GRUPO = P.ID_GRUPO AND PL.CODIGO_PRODUTO <> P.CODIGO_PRODUTO",
             "                               AND II.ID_ITEM_TABELA_PCP = L.ID_ITEM_TABELA_PCP",
             "                               AND II.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO), 0) SAIDA_GRUPO,",
             "                       NVL((SELECT MAX(S.QUANTIDADE) FROM (SELECT SUM(L.QUANTIDADE) QUANTIDADE",
             "                              FROM TERVO_PCP.LOTE_ENTRADA L, TERVO_VEN.PRODUTO PL",
             "                             WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP",
             "                               AND PL.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO",
             "                               AND EXISTS (SELECT 1 FROM TERVO_PCP.FAMILIA_COMPOSICAO_PRODUTO F",
             "                                            WHERE F.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO",
             "                                              AND F.ID_GRUPO = PL.ID_GRUPO)",
             "                             GROUP BY L.SEQUENCIAL_PRODUTO) S), 0) COMPOSICAO_GRUPO,",
             "                       NVL((SELECT SUM(L.QUANTIDADE) FROM TERVO_PCP.LOTE_ENTRADA L",
             "                             WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP",
             "                               AND EXISTS (SELECT 1 FROM TERVO_PCP.FAMILIA_COMPOSICAO_PRODUTO F",
             "                                            WHERE F.ID_GRUPO = P.ID_GRUPO",
             "                                              AND F.SEQUENCIAL_PRODUTO_COMPOSICAO = L.SEQUENCIAL_PRODUTO)), 0)",
             "                       COMPOSICAO_PRODUTO,",
             "                       NVL((SELECT COUNT(1) FROM TERVO_PEC.PESAGEM_DESOSSA PD, TERVO_PCP.ORDEM_PRODUCAO OP,",
             "                                   TERVO_PCP.LINHA_PRODUCAO LP",
             "                             WHERE OP.ID_TABELA_PCP = I.ID_TABELA_PCP AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO",
             "                               AND LP.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO AND LP.TIPO_PROCESSO = 'D'",
             "                               AND EXISTS (SELECT 1 FROM TERVO_PCP.GRUPO_MATERIA_PRIMA GM",
             "                                            WHERE GM.ID_GRUPO = P.ID_GRUPO",
             "                                              AND GM.SEQUENCIAL_PRODUTO_MATERIA_PRIMA = PD.SEQUENCIAL_PRODUTO)), 0)",
             "                     + NVL((SELECT COUNT(1) FROM TERVO_PEC.PESAGEM_DESOSSA PD, TERVO_PCP.ORDEM_PRODUCAO OP,",
             "                                   TERVO_PCP.LINHA_PRODUCAO LP",
             "                             WHERE OP.ID_TABELA_PCP = I.ID_TABELA_PCP AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO",
             "                               AND LP.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO AND LP.TIPO_PROCESSO = 'D'",
             "                               AND NOT EXISTS (SELECT 1 FROM TERVO_PCP.GRUPO_MATERIA_PRIMA GM",
             "                                                WHERE GM.ID_GRUPO = P.ID_GRUPO",
             "                                                  AND GM.SEQUENCIAL_PRODUTO_MATERIA_PRIMA = PD.SEQUENCIAL_PRODUTO)), 0)",
             "                     + NVL((SELECT COUNT(1) FROM TERVO_PEC.CARCACA_PESAGEM C, TERVO_PEC.REGISTRO_ABATE R,",
             "                                   TERVO_PEC.ORDEM_COMPRA_GADO O, TERVO_PCP.LINHA_PRODUCAO LC,",
             "                                   TERVO_VEN.ORDEM_VENDA OV, TERVO_PEC.DESTINO_ABATE D",
             "                             WHERE C.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP",
             "                               AND R.ID_REGISTRO_ABATE = C.ID_REGISTRO_ABATE",
             "                               AND O.LOTE_ABATE = C.LOTE_ABATE AND O.DATA_ABATE = T.DATA_PROGRAMACAO",
             "                               AND O.CODIGO_EMPRESA = T.CODIGO_EMPRESA",
             "                               AND LC.ID_LINHA_PRODUCAO = C.ID_LINHA_PRODUCAO AND LC.TIPO_PROCESSO = 'M'",
             "                               AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA",
             "                               AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE",
             "                               AND ((D.MODELO_RASTREABILIDADE = 'N' AND R.RESULTADO_CLASSIFICACAO IN ('EX', 'NR'))",
             "                                 OR (D.MODELO_RASTREABILIDADE IN ('S', 'B') AND R.RESULTADO_CLASSIFICACAO = 'EX'))), 0)",
             // An item without a sales order counts with every home-market destination.
             "                     + NVL((SELECT COUNT(1) FROM TERVO_PEC.CARCACA_PESAGEM C, TERVO_PEC.REGISTRO_ABATE R,",
             "                                   TERVO_PEC.ORDEM_COMPRA_GADO O, TERVO_PCP.LINHA_PRODUCAO LC,",
             "                                   TERVO_PEC.DESTINO_ABATE D",
             "                             WHERE I.ID_ORDEM_VENDA IS NULL",
             "                               AND C.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP",
             "                               AND R.ID_REGISTRO_ABATE = C.ID_REGISTRO_ABATE",
             "                               AND O.LOTE_ABATE = C.LOTE_ABATE AND O.DATA_ABATE = T.DATA_PROGRAMACAO",
             "                               AND O.CODIGO_EMPRESA = T.CODIGO_EMPRESA",
             "                               AND LC.ID_LINHA_PRODUCAO = C.ID_LINHA_PRODUCAO AND LC.TIPO_PROCESSO = 'M'",
             "                               AND D.MERCADO_INTERNO = 1 AND D.TIPO_DESTINO = 'D'",
             "                               AND ((D.MODELO_RASTREABILIDADE = 'N' AND R.RESULTADO_CLASSIFICACAO IN ('EX', 'NR'))",
             "                                 OR (D.MODELO_RASTREABILIDADE IN ('S', 'B') AND R.RESULTADO_CLASSIFICACAO = 'EX'))), 0)",
             "                       QUANTIDADE_CABECA_ENTRADA",
             "                  FROM TERVO_PCP.ITEM_TABELA_PCP I, TERVO_VEN.PRODUTO P, TERVO_PCP.TABELA_PCP T",
             "                 WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP",
             "                   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO",
             "                   AND P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO",
             "                   AND T.ID_TABELA_PCP = I.ID_TABELA_PCP) Y) X"});
    // Worked case: 10 heads at factor 2 give 20 pieces; 5 pieces are boxed of the product itself;
    // another product of the group with 6 pieces at its own factor 3 counts 6 / 3 = 2 heads, times
    // 2 = 4; composition adds 1; remaining is 20 − (5 + 4 + 1) = 10. A group product whose item
    // factor is 0 counts its pieces unconverted, and one with no factor is divided by 1.
    return sql;
}

// Runs the shared statement for one product code and order item and returns the first row's
// QUANTIDADE_PC_RESTANTE. The composition part of the boxed pieces adds two things: the largest
// per-product total among products whose group belongs to this product's composition family, and
// the total of products listed as compositions in families of this product's group.
double QuantidadePecasRestantes(const QString &codigoProduto, const QVariant &idItemTabelaPcp,
                                const QString &dataBaseName)
{
    db::Query q(dataBaseName);
    // Heads are every deboning weighing of the order's production orders on 'D' lines, plus
    // carcasses of the order's slaughter day on 'M' lines whose classification the destination
    // accepts. The two deboning counts split weighings by whether the weighed product is one of
    // the group's raw materials, so together they take all of them. For carcasses, model 'N' takes
    // EX and NR, and models 'S' and 'B' take only EX.
    q.SQL() = sqlQuantidadePecasRestantes();
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")) = codigoProduto;
    q.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")) =
        idItemTabelaPcp.isNull() || !idItemTabelaPcp.isValid() ? QVariant() : QVariant(idItemTabelaPcp.toDouble());
    q.Open();
    // No row gives 0: an unknown item, or a product code that is not the item's product. Otherwise
    // it returns the rounded figure, which can be below zero.
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).AsFloat();
}

} // namespace tervo
