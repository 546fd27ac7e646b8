// The box label: the record the label run prints, its layout, and the wait.
#include "CicloCaixa.h"

#include "ArquivoEtiquetas.h"
#include "CancelamentoLoteEntrada.h"
#include "LogEstacao.h"
#include "PrinterOutput.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"
#include "RegrasEtiqueta.h"
#include "TEtiqueta.h"
#include "TrabalhadorEtiqueta.h"
#include "U_GeraEtiquetaProducao.h"
#include "UiThread.h"

#include <chrono>
#include <future>
#include <memory>

namespace tervo {

// Returns the box's layout id: the order item's layout from Q_Layout_Ordem when that query yields
// a row, otherwise the product's layout from Q_Layout, or 0 when that layout is not active.
double CicloCaixa::EscolheLayout()
{
    db::Query &ordem = q("Q_Layout_Ordem");
    db::Query &layout = q("Q_Layout");
    // Both queries are closed first so a previous box's rows are never read; for operation RE the
    // order query stays closed and the product's layout is used.
    ordem.Close();
    layout.Close();
    db::Query &detalhes = q("Q_DetalhesProduto");
    // With Q_DetalhesProduto closed, the order query is asked with an empty product code and a pcp
    // table id of 0.
    const bool aberta = detalhes.Active();
    if (Operacao != QLatin1String("RE")) {
        // The reprocessing layout is asked for only when the parameter informar_layout_reprocesso
        // is 1 and the operation is RP.
        const bool reprocesso = q("Q_Parametros").FieldByName(QStringLiteral("informar_layout_reprocesso")).AsInteger() == 1
                                && Operacao == QLatin1String("RP");
        ordem.ParamByName(QStringLiteral("layout_reprocesso")) = reprocesso ? QStringLiteral("S") : QStringLiteral("N");
        ordem.ParamByName(QStringLiteral("codigo_produto")) =
            aberta ? detalhes.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString() : QString();
        ordem.ParamByName(QStringLiteral("id_tabela_pcp")) =
            aberta ? QVariant(detalhes.FieldByName(QStringLiteral("id_tabela_pcp")).AsFloat()) : QVariant(0.0);
        ordem.Open();
    }
    if (!ordem.Active() || ordem.IsEmpty()) {
        layout.ParamByName(QStringLiteral("codigo_produto")) = FCodigoProduto;
        layout.Open();
        if (layout.FieldByName(QStringLiteral("ATIVO")).AsInteger() == 0)
            return 0;
        return layout.FieldByName(QStringLiteral("ID_LAYOUT_EXP")).AsFloat();
    }
    // The order item's layout wins, even inactive or empty.
    return ordem.FieldByName(QStringLiteral("ID_LAYOUT_EXP")).AsFloat();
}

// Builds a TEtiqueta from the open queries and the cycle's fields and hands it to CriarEtq with
// the label worker. It then waits a bounded time for the result. A failure while building goes to
// falhaEtiqueta, and a timeout or failed validation goes to etiquetaNaoImpressa.
void CicloCaixa::GeraEtiquetaCaixa(int qtd, const QString &numeroCaixa)
{
    try {
        db::Query &detalhes = q("Q_DetalhesProduto");
        const auto det = [&](const char *c) { return detalhes.FieldByName(QLatin1String(c)); };
        db::Query &parametros = q("Q_Parametros");
        db::Query &processo = q("Q_Processo");
        // The process fields are read only while Q_Processo is open and on a row; otherwise they
        // stay 0, empty and false.
        const bool comProcesso = processo.Active() && !processo.Eof();
        TEtiqueta e;
        e.geraLoteEntrada = false;
        e.mensagensAoChamador = true;
        e.validaTesteira = false;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = qtd;
        e.numeroCaixa = numeroCaixa;
        e.usaSpoolImpressora = false;
        e.atualizaPrateleira = false;
        e.imprimeCodigoFabricaCodBar = parametros.FieldByName(QStringLiteral("imprime_empresa")).AsInteger() == 1;
        e.codigoFabricaCodBar = q("Q_LinhaProducao").FieldByName(QStringLiteral("codigo_fabrica")).AsString();
        e.dataProducao = data_producao.toDateTime();
        e.dataImpressa = p_data;
        e.OrdemProducaoGenerica = generica == 0;
        e.utilizaRendimento = utiliza_rendimento.toInt() == 1;
        e.origemProcessoLinha = v_origem;
        e.operacaoProcessoTela = Operacao;
        bool numero = false;
        // Example: a lot of "123" gives 123, while "A12" or an empty value fails the conversion
        // and gives 0.
        const double lote = numero_lote.toString().toDouble(&numero);
        e.numeroLote = numero ? lote : 0;
        e.validaPeso = false;
        e.pesoLiquido = Peso_Gravar;
        e.pesoPadraoReal = vPesoPadraoReal;
        e.pesoBruto = Peso_Gravar + taraAgregada;
        e.qtdPcMinima = int(det("qtd_minima_pecas").AsInteger());
        e.qtdPcMaxima = int(det("qtd_maxima_pecas").AsInteger());
        e.unidadeMedidaProduto = det("tipo_unidade_medida").AsString();
        // An idioma of 0 falls back to idioma_padrao.
        e.idIdioma = idioma != 0 ? QVariant(idioma) : idioma_padrao;
        e.idLayoutImpressao = EscolheLayout();
        e.portaImpressora = q("Q_ParametrosProducao").FieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).AsString();
        e.pesoMinimo = peso_minimo;
        e.pesoMaximo = peso_maximo;
        e.codigoSif = parametros.FieldByName(QStringLiteral("sif")).AsString();
        e.idParametroLote = parametro_lote.toDouble();
        e.tipoEmbalagem = 1;
        e.tipoMovimento = tipo_movimento.toDouble();
        e.taraEmbalagem = tara_embalagem;
        e.taraCaixa = peso_embalagem_externa;
        e.idLinhaProducao = vLinhaProducao;
        e.producao = producao;
        e.reimpressao = reimpressao;
        e.reprocessamento = reprocessa;
        e.reclassificacao = reclassifica;
        e.idOrdemVenda = det("ID_ORDEM_VENDA").Value();
        e.idTabelaPcp = det("ID_TABELA_PCP").Value();
        e.idItemTabelaPcp = det("ID_ITEM_TABELA_PCP").Value();
        e.sequencialProduto = det("sequencial_produto").AsFloat();
        e.codigoProduto = det("codigo_produto").AsString();
        e.qtdPC = 0;
        e.validaPcPrdRastreabilidade = utilizaControlePC;
        e.nomeTerminal = m_janela.estacao();
        // A lot entry id of zero or less is sent as a null value.
        e.idLoteEntradaArquivo = vIdLoteEntrada > 0 ? QVariant(vIdLoteEntrada) : QVariant();
        e.idProcesso = comProcesso ? processo.FieldByName(QStringLiteral("ID_PROCESSO")).AsFloat() : 0;
        e.agruparProcesso = comProcesso ? processo.FieldByName(QStringLiteral("AGRUPAR")).AsString() : QString();
        // Counts the process as having sibling processes only when POSSUI_PROCESSO_IRMAO is above
        // 1.
        e.utilizaProcessoProducao = comProcesso && processo.FieldByName(QStringLiteral("POSSUI_PROCESSO_IRMAO")).AsInteger() > 1;
        // Slaughter, freezing and sex only where the line's process and origin carry them.
        const QDateTime producaoDia = e.dataProducao;
        const double dias = det("dias_validade").AsFloat();
        if (Operacao == QLatin1String("RE") || v_origem == QLatin1String("T")) {
            // Validity is the production date plus dias_validade, cut to whole days; this path
            // sets no slaughter, freezing or sex.
            e.dataValidade = producaoDia.addDays(qint64(dias));
        } else {
            e.dataValidade = data_Validade.toDateTime();
            // Only the item's own slaughter date; the thread's falls back to today.
            e.dataAbate = det("data_abate").IsNull() ? QVariant() : QVariant(det("data_abate").AsDateTime());
            const double congelamento = det("dias_congelamento").AsFloat();
            // Freezing date is the production date plus dias_congelamento when that is positive,
            // null otherwise.
            e.dataCongelamento = congelamento > 0 ? QVariant(producaoDia.addDays(qint64(congelamento))) : QVariant();
            e.sexo = sexo;
        }
        e.tara = taraDaEtiqueta(p_tara, p_pesoCarretilha, p_pesoGancheira, peso_embalagem_agregado, taraAgregada);
        // The empty species get their defaults stored in the members, so later boxes start from
        // them as well.
        if (v_especieReprocessamento.isEmpty())
            v_especieReprocessamento = QStringLiteral("REP");
        if (v_especieReclassificacao.isEmpty())
            v_especieReclassificacao = QStringLiteral("RCL");
        // Each pair is a species with its movement type; the reprocessing and reclassification
        // types come from Q_Parametros.
        const MovimentoEtiqueta movimento = movimentoDaEtiqueta(
            reprocessa, reclassifica, operacao_lote.toString(), {v_especieMovimento, tipo_movimento},
            {v_especieReprocessamento, parametros.FieldByName(QStringLiteral("REPROCESSAMENTO")).Value()},
            {v_especieReclassificacao, parametros.FieldByName(QStringLiteral("RECLASSIFICACAO")).Value()});
        e.especieMovimento = movimento.especie;
        // Replaces the tipo_movimento set above with the type of the movement chosen here.
        e.tipoMovimento = movimento.tipo.toDouble();
        v_gera_etiqueta = TGeraEtiquetaTesteira::CriarEtq(e, false, &etiquetas());
    } catch (const std::exception &) {
        // Returning here means a v_gera_etiqueta left from an earlier box is never waited on.
        falhaEtiqueta();
        return;
    }
    // One box's label is done before the next box is read, but a printer that
    // hangs gets the box rejected, not the line held.
    if (!v_gera_etiqueta->AguardarComLimite(limiteEsperaEtiquetaMs())) {
        // Its worker may still print it: the operator must know such a label is void.
        etiquetaNaoImpressa(QStringLiteral("A etiqueta não terminou em %1 s; se ainda sair, descarte-a: a caixa foi "
                                           "cancelada.")
                                .arg(limiteEsperaEtiquetaMs() / 1000));
        // The box is rejected without waiting longer, so the next box is not held up.
        return;
    }
    // A failed validation passes the generator's own message on as the rejection's reason.
    if (!v_gera_etiqueta->retornoValidacaoTesteira()) {
        etiquetaNaoImpressa(v_gera_etiqueta->mensagem());
        return;
    }
    // On success the printer counts as ready again, and an open warning is closed with an empty
    // message.
    m_impressoraEmFalha = false;
    if (m_avisoAberto)
        avisarEtiqueta(QString());
}

void CicloCaixa::IniciarEtiquetas()
{
    QString porta;
    try {
        // Without parameters the port stays empty, so it is not treated as a network port and no
        // status is asked.
        porta = q("Q_ParametrosProducao").FieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).AsString().trimmed();
    } catch (const std::exception &) {
        // No parameters: the first box says so.
    }
    const QString estacao = m_janela.estacao();
    const bool rede = porta.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
    // The promise is shared because the queued task can still run after this method has stopped
    // waiting.
    auto status = std::make_shared<std::promise<std::optional<StatusZebra>>>();
    std::future<std::optional<StatusZebra>> resposta = status->get_future();
    // On the labels' thread, ahead of the first box: the printer's connection
    // and status are that thread's.
    etiquetas().executar([porta, rede, status] {
        std::optional<StatusZebra> s;
        if (rede)
            s = ConsultarStatusImpressora(porta);
        // The value is set even for a port that is not a network port, so the future is always
        // fulfilled.
        status->set_value(s);
    });
    // Each run (a recycle starts one every 25 minutes) purges the station's old
    // labels a step at a time behind the boxes' labels: never on a box's path.
    auto dias = std::make_shared<std::optional<int>>();
    // Both are shared across the steps, so retention is read once per run and the deleted count
    // adds up across steps.
    auto apagadas = std::make_shared<int>(0);
    // Each step returns true after deleting some labels and false when none are left or the purge
    // failed.
    etiquetas().executarAosPoucos([estacao, dias, apagadas]() -> bool {
        const QString banco = QStringLiteral("data_base");
        try {
            if (!*dias)
                *dias = ArquivoEtiquetas::diasRetencao(banco, estacao);
            if (const int n = ArquivoEtiquetas::purgar(banco, estacao, **dias)) {
                *apagadas += n;
                return true;
            }
            // The log line is written only when the run deleted something overall.
            if (*apagadas)
                qCInfo(lcDispositivo).noquote()
                    << QStringLiteral("Arquivo de etiquetas: %1 etiquetas de mais de %2 dias apagadas").arg(*apagadas).arg(**dias);
        } catch (const std::exception &falha) {
            // A failure logs the cause and ends this run's purge.
            qCWarning(lcDispositivo).noquote() << QStringLiteral("Arquivo de etiquetas não purgado: ") + textoFalha(falha);
        }
        return false;
    });
    if (!rede)
        return;
    // A printer already down is said before the first box comes; its first box
    // is rejected all the same until the printer reports ready.
    if (resposta.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return;
    // An empty status, meaning no answer from the printer, is not taken as a failure.
    if (const std::optional<StatusZebra> s = resposta.get(); s && s->falha()) {
        m_impressoraEmFalha = true;
        avisarEtiqueta(s->mensagemFalha());
    }
}

// Creates the worker on first use, under the same mutex that encerrarEtiquetas takes.
TrabalhadorEtiqueta &CicloCaixa::etiquetas()
{
    std::lock_guard lock(m_etiquetasMutex);
    if (!m_etiquetas)
        m_etiquetas = std::make_unique<TrabalhadorEtiqueta>();
    return *m_etiquetas;
}

void CicloCaixa::encerrarEtiquetas()
{
    std::unique_ptr<TrabalhadorEtiqueta> fim;
    {
        std::lock_guard lock(m_etiquetasMutex);
        // From now on executarEtiqueta refuses every task.
        m_etiquetasEncerradas = true;
        fim = std::move(m_etiquetas);
    }
    // Its queue runs out outside the lock: a reprint asked meanwhile goes elsewhere at once.
    fim.reset();
}

// Returns false once the worker has been shut down, leaving the caller to deal with the task;
// otherwise it creates the worker if needed and queues the task.
bool CicloCaixa::executarEtiqueta(std::function<void()> tarefa)
{
    std::lock_guard lock(m_etiquetasMutex);
    if (m_etiquetasEncerradas)
        return false;
    if (!m_etiquetas)
        m_etiquetas = std::make_unique<TrabalhadorEtiqueta>();
    m_etiquetas->executar(std::move(tarefa));
    return true;
}

void CicloCaixa::etiquetaNaoImpressa(const QString &mensagem)
{
    erro(ErroEsteira::E9992);
    // Not counted as produced: the rejection cancels the lot entry with the print
    // failure's reason, and what came with it, so that the box can be fed again.
    m_caixaSemEtiqueta = m_escrita;
    m_impressoraEmFalha = true;
    // An empty message falls back to vERRO as the reason shown and kept.
    vMotivoEtiqueta = mensagem.isEmpty() ? vERRO : mensagem;
    avisarEtiqueta(vMotivoEtiqueta);
}

void CicloCaixa::avisarEtiqueta(const QString &mensagem)
{
    // The flag lets GeraEtiquetaCaixa send the closing empty message only while a warning is open.
    m_avisoAberto = !mensagem.isEmpty();
    JanelaProducao *janela = &m_janela;
    // The window pointer and a copy of the text are captured, so the call does not depend on this
    // method's locals.
    runOnUiThread([janela, mensagem] { janela->avisarEtiqueta(mensagem); }, false, m_janela.contexto());
}

// Rejects the box, then records it in Q_InsereProducao_Automatica with the controller's string,
// the error text and the box's identifiers.
void CicloCaixa::falhaEtiqueta()
{
    etiquetaNaoImpressa(QString());
    try {
        db::Query &pa = q("Q_InsereProducao_Automatica");
        pa.ParamByName(QStringLiteral("id_producao_automatica")) = proximoIdProducaoAutomatica();
        pa.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
        pa.ParamByName(QStringLiteral("string_plc")) = FRetorno;
        pa.ParamByName(QStringLiteral("mensagem_erro")) = vERRO;
        pa.ParamByName(QStringLiteral("id_pre_etiqueta")) = FNumeroCaixa.toDouble();
        // Missing values are sent as nulls typed double or QDateTime, so the parameters keep their
        // type.
        pa.ParamByName(QStringLiteral("id_lote_entrada")) =
            vIdLoteEntrada > 0 ? QVariant(vIdLoteEntrada) : QVariant(QMetaType::fromType<double>());
        pa.ParamByName(QStringLiteral("data_producao")) =
            db::isNullValue(data_producao) ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(data_producao.toDateTime());
        pa.ParamByName(QStringLiteral("id_tabela_pcp")) = numero_op.toDouble();
        pa.ExecSQL();
    } catch (const std::exception &falha) {
        // The box keeps its answers; the station goes on with the next one.
        JanelaProducao *janela = &m_janela;
        const QString texto = QStringLiteral("Falha da etiqueta sem registro: ") + textoFalha(falha);
        runOnUiThread([janela, texto] { janela->Monitoragem(texto); }, false, m_janela.contexto());
    }
}

} // namespace tervo
