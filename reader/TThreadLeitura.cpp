#include "TThreadLeitura.h"

#include "CanalEsteira.h"
#include "CicloCaixa.h"
#include "DbError.h"
#include "LogCaixa.h"
#include "Query.h"
#include "UiThread.h"

#include <QPointer>

namespace tervo {

TThreadLeitura::TThreadLeitura(JanelaProducao &janela) : m_janela(janela)
{
    db::Query &selecionada = m_janela.Q_Empresa();
    linhaSelecionada = selecionada.FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
    CriaConsultas();
    m_ciclo = std::make_unique<CicloCaixa>(m_janela, m_consultas, [this] { return isInterruptionRequested(); });
    m_ciclo->vImprimiEtiquetaErro = int(selecionada.FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
    vEsteira = fornecedorDaLinha(m_janela);
    db::Query &linha = *m_consultas.at(QStringLiteral("Q_LinhaProducao"));
    linha.Close();
    linha.ParamByName(QStringLiteral("id_linha_producao")) = linhaSelecionada;
    linha.Open();
    m_canal = criarCanalEsteira(vEsteira, m_janela);
    if (!m_canal)
        throw AbortarInicio{};
    m_ciclo->exigePecas = m_canal->exigePecas();
    m_ciclo->verificaQuantidadeProduzida = m_canal->verificaQuantidadeProduzida();
    m_canal->abrir(*m_ciclo, linha, this);
}

TThreadLeitura::~TThreadLeitura()
{
    Terminar();
    wait();
}

void TThreadLeitura::Terminar()
{
    requestInterruption();
    if (m_ciclo)
        m_ciclo->acordar();
}

void TThreadLeitura::CriaConsultas() { m_consultas = CicloCaixa::copiarConsultas(m_janela); }

void TThreadLeitura::Iniciar()
{
    if (m_iniciada.exchange(true))
        return;
    m_ciclo->utiliza_rendimento = utiliza_rendimento;
    m_ciclo->idioma = idioma;
    start();
}

void TThreadLeitura::LimpaDadosCaixa() { m_ciclo->LimpaDadosCaixa(); }

bool TThreadLeitura::executarEtiqueta(std::function<void()> tarefa)
{
    return m_ciclo && m_ciclo->executarEtiqueta(std::move(tarefa));
}

void TThreadLeitura::DesconectarThread() { m_canal->fechar(this); }

void TThreadLeitura::Parar()
{
    m_canal->parando();
    if (!terminada()) {
        DesconectarThread();
        Terminar();
    }
}

QString TThreadLeitura::erroFinal() const
{
    std::lock_guard lock(m_erroMutex);
    return m_erroFinal;
}

void TThreadLeitura::Aguardando()
{
    // While the database is out of reach the status line keeps saying so.
    if (m_ciclo->bancoIndisponivel())
        m_ciclo->mostrarQuedaBanco();
    else
        m_canal->aguardando();
}

void TThreadLeitura::Sincronizar() { m_canal->sincronizar(); }

void TThreadLeitura::ExecutaBotaoAtualizar()
{
    m_janela.solicitarAtualizacao();
}

void TThreadLeitura::run()
{
    try {
        Execute();
    } catch (const db::Error &e) {
        std::lock_guard lock(m_erroMutex);
        m_erroFinal = e.message();
    } catch (const std::exception &e) {
        std::lock_guard lock(m_erroMutex);
        m_erroFinal = QString::fromLocal8Bit(e.what());
    }
    m_canal->abandonarCaixa();
    m_ciclo->encerrarEtiquetas();
    if (!erroFinal().isEmpty()) {
        // A run that died must not leave the window looking like it runs.
        m_janela.setErroThread(true);
        m_janela.setReiniciaThread(false);
    }
    // The stop sequence: the devices belong to the UI thread.
    QPointer<CanalEsteira> canal(m_canal.get());
    const void *dono = this;
    runOnUiThread([canal, dono] { if (canal) canal->fechar(dono); }, false, m_janela.contexto());
    requestInterruption();
}

void TThreadLeitura::Execute()
{
    CicloCaixa &c = *m_ciclo;
    if (m_canal->falhouAbertura()) {
        // The set-up failure has its row: show it and end the run rather than fail every pass.
        {
            std::lock_guard lock(m_erroMutex);
            m_erroFinal = m_canal->erroAbertura();  // the window says why the run stopped
        }
        ExecutaBotaoAtualizar();
        m_janela.setErroThread(true);
        m_janela.setReiniciaThread(false);
        return;
    }
    c.IniciarEtiquetas();
    bool depoisDeRejeicao = false;
    for (;;) {
        if (depoisDeRejeicao)
            ExecutaBotaoAtualizar();
        else
            Aguardando();
        depoisDeRejeicao = false;
        bool rejeitada = false;
        while (!rejeitada) {
            if (isInterruptionRequested())
                return;
            c.LimpaDadosCaixa();
            c.FRetorno.clear();
            c.vERRO.clear();
            try {
                c.FRetorno = m_canal->esperarCaixa(c);
            } catch (const std::exception &falha) {
                // A look-up that failed (database gone, say) rejects this box, not the run.
                c.vERRO = textoFalha(falha);
                if (const auto *fora = dynamic_cast<const db::DatabaseUnavailable *>(&falha))
                    c.quedaDoBanco(*fora);
            }
            if (c.FRetorno.isEmpty()) {
                if (c.vERRO.isEmpty())
                    continue;
                rejeitada = true;
                break;
            }
            Sincronizar();
            // Checks and writes commit together before the label (on the label worker) is waited for.
            c.ProcessarCaixa();
            if (c.vERRO.isEmpty()) {
                c.GeraEtiquetaCaixa(1, c.vNumeroCaixa);
                // "200" only for a box that is registered and labelled; a label
                // that did not print rejects the box and cancels its lot entry.
                if (c.vERRO.isEmpty()) {
                    m_canal->responder(c, true);
                    registrarCaixaNoLog(c, *m_canal, linhaSelecionada);
                    Aguardando();
                    ExecutaBotaoAtualizar();
                }
            }
            if (!c.vERRO.isEmpty())
                rejeitada = true;
        }
        // A rejected box: its row, its error label, the conveyor's answer.
        const QString id = c.RegistrarRejeicao();
        // The error label prints the recorded row: none while the database is out of
        // reach; none while the printer is known to be down (each box would wait for it twice).
        if (c.vImprimiEtiquetaErro == 1 && !id.isEmpty() && !c.impressoraEmFalha()
            && !m_janela.ImpressaoErro(1, c.idioma_padrao.toDouble(), id, &c.etiquetas()))
            c.erroNaoImpresso();
        m_canal->responder(c, false);
        registrarCaixaNoLog(c, *m_canal, linhaSelecionada);
        Aguardando();
        depoisDeRejeicao = true;
    }
}

} // namespace tervo
