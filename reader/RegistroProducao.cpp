// The box's lot entry, the production log rows and the closing of an order item.
#include "CicloCaixa.h"

#include "DatabaseRoutines.h"
#include "FormatSettings.h"
#include "NumeroCaixa.h"
#include "Query.h"

namespace tervo {

namespace {
QVariant nulo() { return QVariant(QMetaType::fromType<double>()); }
} // namespace

void CicloCaixa::RegistrarCaixa()
{
    // The log row's id goes out with the lot entry's: one wait for both.
    db::Query idLog = consultaIdProducaoAutomatica();
    idLog.Enviar();
    db::Query &aux = q("Q_Aux");
    aux.Close();
    aux.SQL() = QStringList{QStringLiteral(" select tervo_pcp.sq_lote_entrada.nextval id_lote_entrada from dual")};
    aux.Open();
    vIdLoteEntrada = aux.FieldByName(QStringLiteral("id_lote_entrada")).AsFloat();
    db::Query &parametros = q("Q_Parametros");
    const QVariant especie = BuscarValor(QStringLiteral("TERVO_MAT.TIPO_MOVIMENTACAO"), QStringLiteral("CODIGO_ESPECIE"),
                                         QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), QString(),
                                         parametros.FieldByName(QStringLiteral("producao")).Value());
    v_especieMovimento = db::variantToText(especie);
    vNumeroCaixa = GerarNumeroCaixa(vLinhaProducao);
    const QString &numeroCaixa = vNumeroCaixa;
    db::Query &detalhes = q("Q_DetalhesProduto");
    const auto det = [&](const char *c) { return detalhes.FieldByName(QLatin1String(c)); };

    db::Query &ins = q("Q_InsereLoteEntrada");
    const auto p = [&](const char *c) -> QVariant & { return ins.ParamByName(QLatin1String(c)); };
    p("id_lote_entrada") = vIdLoteEntrada;
    p("numero_caixa") = numeroCaixa;
    p("data_producao") = data_producao.toDateTime();
    p("sequencial_produto") = FSequencialProduto.toDouble();
    p("peso") = Peso_Gravar;
    p("tipo_movimento") = parametros.FieldByName(QStringLiteral("producao")).AsFloat();
    p("especie_movimento") = db::variantToText(especie);
    p("data_validade") = data_Validade.toDateTime();
    p("quantidade") = FPecas.toInt();
    p("tara_total") = p_tara;
    p("reprocessamento") = reprocessa ? 1 : 0;
    p("reimpressao") = reimpressao ? 1 : 0;
    p("codigo_almoxarifado") = db::isNullValue(codigo_almoxarifado) ? nulo() : QVariant(codigo_almoxarifado.toDouble());
    p("tara_embalagem") = tara_embalagem;
    p("tara_caixa") = peso_embalagem_externa;
    p("data_etiqueta") = agoraDaCaixa();
    p("id_idioma") = idioma != 0 ? QVariant(idioma) : idioma_padrao;
    p("data_impressa") = data_impressa;
    p("sexo") = db::isNullValue(sexo) ? QVariant() : QVariant(sexo.toString());
    p("origem") = Origem;
    p("nome_terminal") = m_janela.estacao();
    p("id_tabela_pcp") = detalhes.ParamByName(QStringLiteral("ORDEM_PRODUCAO"));
    p("id_item_tabela_pcp") = detalhes.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP"));
    p("id_parametro_lote") = db::isNullValue(parametro_lote) ? nulo() : QVariant(parametro_lote.toDouble());
    p("id_linha_producao") = vLinhaProducao;
    p("codigo_sif") = parametros.FieldByName(QStringLiteral("sif")).AsString();
    p("id_ordem_venda") = det("id_ordem_venda").IsNull() ? nulo() : QVariant(det("id_ordem_venda").AsFloat());
    p("data_abate") = data_abate.toDateTime();
    p("peso_padrao_real") = vPesoPadraoReal;
    p("id_processo") = vIdProcesso;
    ins.Enviar();  // answered with the next statement; its failure fails the box's commit
    m_escrita.loteEntrada = vIdLoteEntrada;
    m_escrita.preEtiqueta = FNumeroCaixa.toDouble();

    if (verificaQuantidadeProduzida)
        VerificaQuantidadeProduzida();

    db::Query &pa = q("Q_InsereProducao_Automatica");
    pa.ParamByName(QStringLiteral("id_producao_automatica")) = proximoIdProducaoAutomatica(&idLog);
    pa.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
    pa.ParamByName(QStringLiteral("id_pre_etiqueta")) = FNumeroCaixa.toDouble();
    pa.ParamByName(QStringLiteral("id_lote_entrada")) = vIdLoteEntrada;
    pa.ParamByName(QStringLiteral("data_producao")) = data_producao.toDateTime();
    pa.ParamByName(QStringLiteral("string_plc")) = FRetorno;
    pa.ParamByName(QStringLiteral("mensagem_erro")) = QStringLiteral("Gerado Lote Entrada");
    pa.ParamByName(QStringLiteral("id_tabela_pcp")) = numero_op.toDouble();
    pa.Enviar();
}

QString CicloCaixa::RegistrarErro() { return gravarRejeicao(rejeicaoAtual()); }

CicloCaixa::LinhaRejeicao CicloCaixa::rejeicaoAtual() const
{
    LinhaRejeicao r;
    r.linha = vLinhaProducao == 0 ? nulo() : QVariant(vLinhaProducao);
    bool numero = false;
    const double pre = FNumeroCaixa.toDouble(&numero);
    r.preEtiqueta = FNumeroCaixa.isEmpty() || !numero || vERRO.startsWith(QLatin1String("ERROR_0004")) ? nulo() : QVariant(pre);
    r.loteEntrada = vIdLoteEntrada > 0 ? QVariant(vIdLoteEntrada) : nulo();
    r.dataProducao =
        db::isNullValue(data_producao) ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(data_producao.toDateTime());
    r.stringPlc = FRetorno;
    r.mensagem = vERRO;
    r.ordem = numero_op.isEmpty() ? nulo() : QVariant(numero_op.toDouble());
    return r;
}

QString CicloCaixa::gravarRejeicao(const LinhaRejeicao &r)
{
    if (r.semEtiqueta.loteEntrada > 0)
        desfazerCaixa(r.semEtiqueta);
    const double id = proximoIdProducaoAutomatica();
    db::Query &pa = q("Q_InsereProducao_Automatica");
    pa.ParamByName(QStringLiteral("id_producao_automatica")) = id;
    pa.ParamByName(QStringLiteral("id_linha_producao")) = r.linha;
    pa.ParamByName(QStringLiteral("id_pre_etiqueta")) = r.preEtiqueta;
    pa.ParamByName(QStringLiteral("id_lote_entrada")) = r.loteEntrada;
    pa.ParamByName(QStringLiteral("data_producao")) = r.dataProducao;
    pa.ParamByName(QStringLiteral("string_plc")) = r.stringPlc;
    pa.ParamByName(QStringLiteral("mensagem_erro")) = r.mensagem;
    pa.ParamByName(QStringLiteral("id_tabela_pcp")) = r.ordem;
    pa.ExecSQL();
    return QString::number(id, 'f', 0);
}

void CicloCaixa::RegistrarErroConfiguracao(double linha)
{
    db::Query &pa = q("Q_InsereProducao_Automatica");
    pa.ParamByName(QStringLiteral("id_producao_automatica")) = proximoIdProducaoAutomatica();
    pa.ParamByName(QStringLiteral("id_linha_producao")) = linha;
    for (const char *c : {"id_pre_etiqueta", "id_lote_entrada", "id_tabela_pcp"})
        pa.ParamByName(QLatin1String(c)) = nulo();
    pa.ParamByName(QStringLiteral("data_producao")) = QVariant(QMetaType::fromType<QDateTime>());
    pa.ParamByName(QStringLiteral("string_plc")) = QVariant();
    pa.ParamByName(QStringLiteral("mensagem_erro")) = vERRO;
    pa.ExecSQL();
}

void CicloCaixa::VerificaQuantidadeProduzida()
{
    db::Query &detalhes = q("Q_DetalhesProduto");
    const bool porPeso = detalhes.FieldByName(QStringLiteral("tipo_unidade_medida")).AsString() != QLatin1String("U");
    db::Query verifica;
    verifica.Add(QStringLiteral("  SELECT * FROM( "));
    verifica.Add(QStringLiteral("   SELECT p.codigo_produto, "));
    verifica.Add(QStringLiteral("          nvl(i.quantidade_produzir,0) quantidade_produzir, "));
    // The item's lot entries with producao = 1, summed as they are written (the
    // lot entry's triggers): sum(peso), Null when no entry has a weight, or count(1).
    verifica.Add(porPeso ? QStringLiteral("          (SELECT CASE WHEN t.caixas_com_peso > 0 THEN t.peso END")
                         : QStringLiteral("          nvl((SELECT t.caixas"));
    verifica.Add(QStringLiteral("             FROM tervo_pcp.item_tabela_pcp_produzido t"));
    verifica.Add(porPeso ? QStringLiteral("            WHERE t.id_item_tabela_pcp = i.id_item_tabela_pcp) quantidade_produzida")
                         : QStringLiteral("            WHERE t.id_item_tabela_pcp = i.id_item_tabela_pcp), 0) quantidade_produzida"));
    verifica.Add(QStringLiteral("     FROM tervo_pcp.item_tabela_pcp i, tervo_ven.produto p"));
    verifica.Add(QStringLiteral("    WHERE p.sequencial_produto = i.sequencial_produto"));
    verifica.Add(QStringLiteral("      AND i.id_item_tabela_pcp = :id_item_tabela_pcp"));
    verifica.Add(QStringLiteral("      AND p.codigo_produto = :codigo_produto) x"));
    const QVariant item = detalhes.FieldByName(QStringLiteral("id_item_tabela_pcp")).Value();
    verifica.ParamByName(QStringLiteral("id_item_tabela_pcp")) = item;
    verifica.ParamByName(QStringLiteral("codigo_produto")) = FCodigoProduto;
    verifica.Open();
    if (verifica.IsEmpty())
        return;
    if (verifica.FieldByName(QStringLiteral("quantidade_produzir")).AsFloat()
        <= verifica.FieldByName(QStringLiteral("quantidade_produzida")).AsFloat()) {
        // Kept for a cancellation of this box, which opens the item again.
        db::Query antes;
        antes.Add(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp"));
        antes.Add(QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp and sequencial_produto = :sequencial_produto"));
        antes.ParamByName(QStringLiteral("id_item_tabela_pcp")) = item;
        antes.ParamByName(QStringLiteral("sequencial_produto")) = FSequencialProduto.toDouble();
        antes.Open();
        m_escrita.itemFechado = item;
        m_escrita.sequencialProduto = FSequencialProduto.toDouble();
        m_escrita.situacaoItemAntes = antes.IsEmpty() ? QVariant() : antes.FieldByName(QStringLiteral("situacao")).Value();
        m_escrita.itemPorUnidade = !porPeso;
        db::Query fecha;
        fecha.Add(QStringLiteral(" update /*PRG# 4902*/ tervo_pcp.item_tabela_pcp "));
        fecha.Add(QStringLiteral("    set situacao = 'C' "));
        fecha.Add(QStringLiteral("  where id_item_tabela_pcp = :id_item_tabela_pcp "));
        fecha.Add(QStringLiteral("    and sequencial_produto = :sequencial_produto "));
        fecha.ParamByName(QStringLiteral("id_item_tabela_pcp")) = item;
        fecha.ParamByName(QStringLiteral("sequencial_produto")) = FSequencialProduto.toDouble();
        fecha.ExecSQL();
    }
}

} // namespace tervo
