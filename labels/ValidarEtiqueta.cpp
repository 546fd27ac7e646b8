// The checks a caller can ask of a label before its box is written and printed.
#include "U_GeraEtiquetaProducao.h"

#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"
#include "RastreioOrigem.h"

namespace tervo {

namespace {

/// A fixed number of decimals with the regional decimal separator ("0.000").
QString fixo(double valor, int casas)
{
    // QString::number always writes a point, so it is swapped for the regional separator;
    // fixo(12.5, 3) gives "12.500", then "12,500" where the separator is a comma.
    return QString::number(valor, 'f', casas).replace(u'.', db::formatSettings().decimalSeparator);
}

// Dates in messages follow the regional short date format.
QString dia(const QDate &data) { return data.toString(db::formatSettings().shortDateFormat); }

// A null value gives an empty text, so a message built from it shows nothing in its place.
QString texto(const QVariant &valor) { return db::isNullValue(valor) ? QString() : db::variantToText(valor); }

/// A lookup where an error counts as "not found".
bool existe(const QString &tabela, const QString &coluna, const QString &colunaChave, const QString &condicao,
            const QVariant &chave)
{
    // Any std::exception from the lookup counts as "not found", so a failed query makes the caller
    // report the record as missing; only a non-null value counts as found.
    try {
        return !db::isNullValue(BuscarValor(tabela, coluna, colunaChave, condicao, chave));
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

// Each check returns through here, so only the first failing check is shown, with the error sound.
void TGeraEtiquetaTesteira::falharValidacao(const QString &mensagem, int tamanhoFonte)
{
    validouEtq = false;
    MostrarMensagem(mensagem, tamanhoFonte, true);
}

// Checks run in a fixed order and stop at the first failure. validouEtq is only ever cleared here,
// never set back to true. A passing generic-order check can also close the production item as a
// side effect.
void TGeraEtiquetaTesteira::ValidarEtiqueta()
{
    const TEtiqueta &e = etiqueta;
    // Server time is read once and used by both the future-days limit and the validity check.
    const QDateTime agora = DataServidor();
    const QString cr(u'\r');

    // With restante 10 and qtdPC 12, the label fails; equal values pass.
    if (e.validaPcPrdRastreabilidade) {
        try {
            const double restante = QuantidadePecasRestantes(e.codigoProduto, e.idItemTabelaPcp, dataBaseNameThread);
            if (restante < e.qtdPC)
                return falharValidacao(QStringLiteral("Rastreabilidade Ativada para esta OP!") + cr + cr
                                           + QStringLiteral("Quantidade de Peças informada (") + QString::number(e.qtdPC)
                                           + QStringLiteral(") ultrapassou a quantidade restante possível(")
                                           + db::formatNumber(restante)
                                           + QStringLiteral(") em Relação a Matéria Prima que Entrou na Produção!"),
                                       18);
        } catch (const std::exception &) {
            validouEtq = false;  // told by nothing but the label that does not come
            return;
        }
    }

    // Origin "T" only checks the factory code. Other origins run the full box checks unless the
    // operation is "RE" or "RP", which skip that whole block.
    if (e.origemProcessoLinha == u"T") {
        if (e.imprimeCodigoFabricaCodBar && e.codigoFabricaCodBar.isEmpty())
            return falharValidacao(QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas "
                                                  "de Produção! Linha código => ")
                                       + db::formatNumber(e.idLinhaProducao),
                                   20);
    } else if (e.operacaoProcessoTela != u"RE" && e.operacaoProcessoTela != u"RP") {
        // Both lookups run before either is tested, so a missing order is reported ahead of a
        // missing lot.
        const bool temOrdem = existe(QStringLiteral("TERVO_PCP.TABELA_PCP"), QStringLiteral("ID_TABELA_PCP"),
                                     QStringLiteral("ID_TABELA_PCP"), {},
                                     e.idTabelaPcp);
        const bool temLote =
            existe(QStringLiteral("TERVO_PCP.PARAMETRO_LOTE"), QStringLiteral("Numero_Lote"),
                                          QStringLiteral("Numero_Lote"), {}, e.numeroLote);
        if (!temOrdem)
            return falharValidacao(QStringLiteral("Ordem de Produção não informada!") + cr
                                       + QStringLiteral("É necessário Informar!"),
                                   24);
        if (!temLote)
            return falharValidacao(QStringLiteral("Informe o Lote!"), 35);
        if (e.codigoProduto.trimmed().isEmpty())
            return falharValidacao(QStringLiteral("Informe o Produto!"), 35);
        // An exact zero fails; a negative quantity passes this check.
        if (e.qtdPC == 0)
            return falharValidacao(QStringLiteral("Informe a Quantidade de Peças!"), 35);
        // Zero tara passes; only a negative one fails, and only when validaTara is set.
        if (e.validaTara && e.tara < 0)
            return falharValidacao(QStringLiteral("Tara inválida, não pode ser negativa!"), 30);
        if (e.validaPeso && e.pesoLiquido == 0)
            return falharValidacao(QStringLiteral("Peso inválido!") + cr + QStringLiteral("Peso 0(zerado)!"), 30);
        // Equal values pass: qtdPcMinima 10 accepts 10 and rejects 8. The maximum check below
        // works the same way.
        if (e.validaQtdMinima && e.qtdPC < e.qtdPcMinima)
            return falharValidacao(QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!")
                                       + cr + QStringLiteral("( Mínimo: ") + QString::number(e.qtdPcMinima)
                                       + QStringLiteral(" )"),
                                   20);
        if (e.validaQtdMaxima && e.qtdPC > e.qtdPcMaxima)
            return falharValidacao(QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! "
                                                  "( Máximo: ")
                                       + QString::number(e.qtdPcMaxima) + QStringLiteral(" )"),
                                   20);

        // No matching item row means the situation and manual-production checks are skipped. A row
        // with quantidade_produzida above zero marks production already entered by hand.
        try {
            db::Query item(dataBaseNameThread);
            item.Add(QStringLiteral("select i.situacao, i.quantidade_produzida"));
            item.Add(QStringLiteral("  from tervo_pcp.item_tabela_pcp i, tervo_ven.produto p"));
            item.Add(QStringLiteral(" where i.id_item_tabela_pcp = :id_item_tabela_pcp"));
            item.Add(QStringLiteral("   and p.sequencial_produto = i.sequencial_produto"));
            item.Add(QStringLiteral("   and p.codigo_produto = :codigo_produto"));
            item.ParamByName(QStringLiteral("id_item_tabela_pcp")) = e.idItemTabelaPcp;
            item.ParamByName(QStringLiteral("codigo_produto")) = e.codigoProduto;
            item.Open();
            if (!item.IsEmpty()) {
                const QString situacao = item.FieldByName(QStringLiteral("situacao")).AsString();
                if (situacao == u"P")
                    return falharValidacao(QStringLiteral("Item em Pausa!"), 35);
                if (situacao == u"C")
                    return falharValidacao(QStringLiteral("Item já concluído!"), 35);
                if (item.FieldByName(QStringLiteral("quantidade_produzida")).AsFloat() > 0)
                    return falharValidacao(QStringLiteral("Operação não permitida! Já existe lançamento de produção "
                                                          "manual para este produto ")
                                               + e.codigoProduto + QStringLiteral(" e OP ") + texto(e.idTabelaPcp)
                                               + QStringLiteral(" !"),
                                           18);
            }
        } catch (const db::Error &erro) {
            // Only db::Error is caught here; any other exception leaves the method.
            return falharValidacao(erro.message(), 12);
        }

        // The group query returns rows only when lot entries exist for the order, so the first box
        // never closes the item. Any error is swallowed and the label passes.
        if (e.OrdemProducaoGenerica) {
            // The box that reaches the planned quantity closes the item and is itself accepted.
            try {
                db::Query total(dataBaseNameThread);
                total.Add(QStringLiteral("select COUNT(1) quantidade, SUM(l.peso) peso, i.situacao,"));
                total.Add(QStringLiteral("       i.quantidade_produzir + ((i.quantidade_produzir * nvl(i.tolerancia,0))/100) "
                                         "quantidade_produzir"));
                total.Add(QStringLiteral("  from tervo_ven.produto p, tervo_pcp.lote_entrada l, tervo_pcp.item_tabela_pcp i"));
                total.Add(QStringLiteral(" where p.codigo_produto = :codigo_produto"));
                total.Add(QStringLiteral("   and i.id_item_tabela_pcp = :id_item_tabela_pcp"));
                total.Add(QStringLiteral("   and i.sequencial_produto = p.sequencial_produto"));
                total.Add(QStringLiteral("   and l.id_tabela_pcp = :id_tabela_pcp"));
                total.Add(QStringLiteral("   and l.sequencial_produto = p.sequencial_produto"));
                total.Add(QStringLiteral(" group by i.situacao, i.quantidade_produzir, i.tolerancia"));
                total.ParamByName(QStringLiteral("codigo_produto")) = e.codigoProduto;
                total.ParamByName(QStringLiteral("id_item_tabela_pcp")) = e.idItemTabelaPcp;
                total.ParamByName(QStringLiteral("id_tabela_pcp")) = e.idTabelaPcp;
                total.Open();
                // Only an item still in situation "A" can be closed.
                if (!total.IsEmpty() && total.FieldByName(QStringLiteral("situacao")).AsString() == u"A") {
                    // Unit products count boxes, with this box as +1. Other products sum weights
                    // plus this net weight.
                    const double produzido = e.unidadeMedidaProduto == u"U"
                                                 ? total.FieldByName(QStringLiteral("quantidade")).AsFloat() + 1
                                                 : total.FieldByName(QStringLiteral("peso")).AsFloat() + e.pesoLiquido;
                    // The target includes the tolerance: quantidade_produzir 100 with tolerancia 5
                    // gives 105. A box making 106 boxes closes the item; the box making 105 does
                    // not.
                    if (total.FieldByName(QStringLiteral("quantidade_produzir")).AsFloat() < produzido) {
                        db::Query fecha(dataBaseNameThread);
                        fecha.Add(QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = 'C'"));
                        fecha.Add(QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp"));
                        fecha.Add(QStringLiteral("   and sequencial_produto = :sequencial_produto"));
                        fecha.ParamByName(QStringLiteral("id_item_tabela_pcp")) = e.idItemTabelaPcp;
                        fecha.ParamByName(QStringLiteral("sequencial_produto")) = e.sequencialProduto;
                        fecha.ExecSQL();
                    }
                }
            } catch (const std::exception &) {
            }
        }

        // A lookup error counts as an unregistered language and fails the label.
        if (e.validaIdiomaProduto
            && !existe(QStringLiteral("TERVO_VEN.PRODUTO_PCP"), QStringLiteral("DESCRICAO"),
                       QStringLiteral("SEQUENCIAL_PRODUTO"), // A number as SQL writes it: the record's value never becomes statement text.
                       QStringLiteral("ID_IDIOMA = ") + QString::number(e.idIdioma.toDouble(), 'g', 15),
                       e.sequencialProduto))
            return falharValidacao(QStringLiteral("Idioma não cadastrado para o produto selecionado!"), 20);

        // Both limits are inclusive: with limits 1.000 and 2.000, 2.000 passes and 2.001 fails.
        if (e.validaPesoMinimoMaximo && (e.pesoLiquido > e.pesoMaximo || e.pesoLiquido < e.pesoMinimo))
            return falharValidacao(QStringLiteral("Peso inválido!") + cr + QStringLiteral("Deve estar entre ")
                                       + fixo(e.pesoMinimo, 3) + QStringLiteral(" Kg e ") + fixo(e.pesoMaximo, 3)
                                       + QStringLiteral(" Kg"),
                                   23);
    }

    // The limit is the server date plus dias_futuros_estoque. NVL makes a null parameter 0, so the
    // production date may not pass today. With 3 days, any date up to today+3 passes. Errors are
    // swallowed and the label passes.
    if (e.validarDataValidade) {
        try {
            db::Query dias(dataBaseNameThread);
            dias.Add(QStringLiteral("select NVL(p.dias_futuros_estoque,0) dias_futuros_estoque"));
            dias.Add(QStringLiteral("  from tervo_ven.produto pr, tervo_mat.almoxarifado a, tervo_mat.parametro_materiais p"));
            dias.Add(QStringLiteral(" where pr.codigo_produto = :codigo_produto"));
            dias.Add(QStringLiteral("   and a.codigo_empresa = pr.codigo_empresa"));
            dias.Add(QStringLiteral("   and a.codigo_almoxarifado = pr.codigo_almoxarifado"));
            dias.Add(QStringLiteral("   and p.codigo_empresa = a.codigo_empresa"));
            dias.Add(QStringLiteral("   and p.codigo_almoxarifado = a.codigo_almoxarifado"));
            dias.ParamByName(QStringLiteral("codigo_produto")) = e.codigoProduto;
            dias.Open();
            if (!dias.IsEmpty()) {
                const QDate limite = agora.date().addDays(dias.FieldByName(QStringLiteral("dias_futuros_estoque")).AsInteger());
                if (e.dataProducao.date() > limite)
                    return falharValidacao(
                        QStringLiteral("Data de Produção(") + dia(e.dataProducao.date()) + QStringLiteral(") inválida!!")
                            + cr
                            + QStringLiteral("A maior data possível setada nos parâmetros de Materiais (parâmetro "
                                             "\"Dias Futuro Estoque\") é ")
                            + dia(limite) + QStringLiteral(".") + cr
                            + QStringLiteral("Altere o parâmetro ou modifique a data de produção na Ordem de Produção."),
                        20);
            }
        } catch (const std::exception &) {
        }
    }

    // This check applies to every origin and operation. It compares against the full server date
    // and time, not just the date.
    if (e.dataValidade < agora)
        return falharValidacao(QStringLiteral("Data de Validade(") + dia(e.dataValidade.date())
                                   + QStringLiteral(") inválida!!"),
                               20);

    // The order's situation text, cut to 30 characters, must equal "Iniciada" exactly. Errors are
    // swallowed and the label passes.
    if (e.utilizaRendimento && e.origemProcessoLinha == u"D" && e.operacaoProcessoTela != u"RE") {
        try {
            db::Query situacao(dataBaseNameThread);
            situacao.Add(QStringLiteral("select substr(tervo_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp("
                                        ":id_tabela_pcp),1,30) situacao from dual"));
            situacao.ParamByName(QStringLiteral("id_tabela_pcp")) = e.idTabelaPcp;
            situacao.Open();
            if (situacao.FieldByName(QStringLiteral("situacao")).AsString() != u"Iniciada")
                return falharValidacao(QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!"), 25);
        } catch (const std::exception &) {
        }
    }

    // The label fails when no raw-material chain exists from the product's family to a material
    // product. Errors are swallowed and the label passes.
    if (e.utilizaRendimento && e.origemProcessoLinha == u"D" && e.producao == 1) {
        try {
            db::Query rendimento(dataBaseNameThread);
            rendimento.Add(QStringLiteral("select 1"));
            rendimento.Add(QStringLiteral("  from tervo_ven.produto p, tervo_pcp.familia_materia_prima f,"));
            rendimento.Add(QStringLiteral("       tervo_mat.material m, tervo_ven.produto pmp"));
            rendimento.Add(QStringLiteral(" where p.sequencial_produto = :sequencial_produto"));
            rendimento.Add(QStringLiteral("   and f.id_familia = p.id_familia"));
            rendimento.Add(QStringLiteral("   and m.codigo_material = f.codigo_material"));
            rendimento.Add(QStringLiteral("   and pmp.codigo_material = m.codigo_material"));
            rendimento.ParamByName(QStringLiteral("sequencial_produto")) = e.sequencialProduto;
            rendimento.Open();
            if (rendimento.IsEmpty())
                return falharValidacao(QStringLiteral("Rendimento ativado!!!") + cr + QStringLiteral("Produto ")
                                           + e.codigoProduto.trimmed()
                                           + QStringLiteral(" não possui \"parâmetro de rendimento\" cadastrado.") + cr
                                           + QStringLiteral("Processo abortado!"),
                                       25);
        } catch (const std::exception &) {
        }
    }

    // There is no try here, so an exception from loading the traceability origin leaves the
    // method. The balance is compared only when the origin's unit is "KG", in any letter case.
    if (!db::isNullValue(e.idRastreioOrigem)) {
        const TRastreioOrigem origem = CarregarRastreioOrigem(e.idRastreioOrigem, dataBaseNameThread);
        if (e.pesoLiquido > origem.saldoProduzir && origem.unidadeMedida.toUpper() == u"KG")
            return falharValidacao(QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: ")
                                       + fixo(origem.pesoRecepcionado, 2)
                                       + QStringLiteral(" Kg, Quantidade Produzida ") + fixo(origem.pesoProduzido, 2)
                                       + QStringLiteral(" Kg. Ordem de Recebimento ")
                                       + db::formatNumber(origem.idOrdemRecebimento) + QStringLiteral(" de ")
                                       + dia(origem.dataRecebimento.date()) + QStringLiteral(" ID. Rastreio: ")
                                       + db::formatNumber(origem.idRastreioOrigem),
                                   18);
    }
}

} // namespace tervo
