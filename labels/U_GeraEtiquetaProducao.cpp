/*
 * Runs one label request. TGeraEtiquetaTesteira keeps its own copy of the TEtiqueta and, for each
 * label, validates, makes lot entries, updates shelf and lots, prints the layouts and refreshes
 * the caller's screen. TEtiquetaConclusao carries the outcome to whoever waits. A run goes either
 * onto a TrabalhadorEtiqueta's queue or onto a thread of its own that deletes itself. Printed
 * bytes are gathered during the run and archived at its end, before or after the completion
 * depending on where it ran. Messages go to a window on the UI thread or, for automated callers,
 * into the completion.
 */
#include "U_GeraEtiquetaProducao.h"

#include "DatabaseRoutines.h"
#include "DbError.h"
#include "Escrituracao.h"
#include "FormatSettings.h"
#include "InterrupcaoImpressao.h"
#include "LogEstacao.h"
#include "RegistroEnvios.h"
#include "NumeroCaixa.h"
#include "Query.h"
#include "TrabalhadorEtiqueta.h"
#include "U_EtiquetaZPL.h"
#include "U_MensagemPadrao.h"
#include "UiThread.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>

#include <chrono>

namespace tervo {

// --- completion ------------------------------------------------------------

bool TEtiquetaConclusao::FprocessoTerminado() const
{
    std::lock_guard lock(m_mutex);
    return m_terminado;
}

bool TEtiquetaConclusao::Aguardar(int ms) const
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    QCoreApplication *app = QCoreApplication::instance();
    // On the UI thread a plain wait would stall the run's calls to runOnUiThread. So it serves
    // events for up to 20 ms at a time and rechecks every 5 ms.
    const bool naInterface = app && QThread::currentThread() == app->thread();
    std::unique_lock lock(m_mutex);
    while (!m_terminado) {
        if (std::chrono::steady_clock::now() >= limite)
            return false;
        if (naInterface) {
            // The run queues work here; serve it while waiting.
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            lock.lock();
            m_cv.wait_for(lock, std::chrono::milliseconds(5));
        } else {
            // Off the UI thread it just sleeps until notified or until the deadline.
            m_cv.wait_until(lock, limite);
        }
    }
    return true;
}

void TEtiquetaConclusao::Aguardar() const
{
    // Repeats hour by hour, so it returns only once the run has concluded.
    while (!Aguardar(60 * 60 * 1000)) {
    }
}

bool TEtiquetaConclusao::AguardarComLimite(int ms)
{
    if (Aguardar(ms))
        return true;
    // On time-out it asks the run to stop and allows 5 more seconds. False means the run is still
    // going.
    SolicitarParada();
    // Database work cannot be cut short; the printer output lets go within a tenth of a second.
    return Aguardar(5000);
}

bool TEtiquetaConclusao::retornoValidacaoTesteira() const
{
    std::lock_guard lock(m_mutex);
    return m_retorno;
}

QVariant TEtiquetaConclusao::idLoteEntradaGerado() const
{
    std::lock_guard lock(m_mutex);
    return m_idLoteEntradaGerado;
}

QString TEtiquetaConclusao::mensagem() const
{
    std::lock_guard lock(m_mutex);
    return m_mensagem;
}

void TEtiquetaConclusao::registrarMensagem(const QString &texto)
{
    std::lock_guard lock(m_mutex);
    // The first says what went wrong; later ones follow from it.
    if (m_mensagem.isEmpty())
        m_mensagem = texto.trimmed();
}

void TEtiquetaConclusao::Concluir(bool retorno, const QVariant &idLoteEntradaGerado)
{
    {
        // The results and m_terminado change under one lock, so a waiter that sees the run
        // finished also sees its results.
        std::lock_guard lock(m_mutex);
        m_retorno = retorno;
        m_idLoteEntradaGerado = idLoteEntradaGerado;
        m_terminado = true;
    }
    m_cv.notify_all();
}

// --- the run ---------------------------------------------------------------

std::mutex &TGeraEtiquetaTesteira::TFixCriticalSection()
{
    // A single mutex for the whole process, shared by every run that prints without the spool.
    static std::mutex lock;
    return lock;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta &etq, bool etqInterna,
                                             std::shared_ptr<TEtiquetaConclusao> conclusao)
    : etiqueta(etq), m_conclusao(std::move(conclusao))
{
    // An internal run moves the count into quantidadeEtiquetasInternas and prints one label. For
    // example, qtdEtiquetas 5 gives one print whose parameters carry 5.
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        // Otherwise the internal-only fields are cleared, so a non-internal run never acts on
        // them.
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread = etiqueta.dataBaseName.trimmed().isEmpty() ? QStringLiteral("data_base")
                                                                   : etiqueta.dataBaseName.trimmed();
}

std::shared_ptr<TEtiquetaConclusao> TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta &etq, bool etqInterna,
                                                                    TrabalhadorEtiqueta *trabalhador)
{
    auto conclusao = std::make_shared<TEtiquetaConclusao>();
    if (trabalhador) {
        // The run object is made, run and released on the worker's thread;
        // its own thread is never started.
        trabalhador->executar([etq, etqInterna, conclusao] {
            try {
                TGeraEtiquetaTesteira execucao(etq, etqInterna, conclusao);
                execucao.m_naTrabalhadora = true;
                execucao.run();
            } catch (...) {
                // An exception escaping the run still concludes it as failed, so no waiter is left
                // hanging.
                conclusao->Concluir(false, {});
            }
        });
        return conclusao;
    }
    auto *thread = new TGeraEtiquetaTesteira(etq, etqInterna, conclusao);
    // The run releases itself: the UI thread's loop deletes the object after it ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        thread->moveToThread(app->thread());
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return conclusao;
}

void TGeraEtiquetaTesteira::run()
{
    const InterrupcaoImpressao interrupcao(m_conclusao->sinalParada());
    std::unique_lock<std::mutex> direto(TFixCriticalSection(), std::defer_lock);
    // Runs without the spool take the process-wide mutex for all of Executar, so they go one at a
    // time.
    if (!etiqueta.usaSpoolImpressora)
        direto.lock();
    try {
        Executar();
    } catch (const db::Error &e) {
        // Both kinds of error become a message and a failed outcome. The run still archives and
        // concludes below.
        MostrarMensagem(e.message(), 12, true);
        etiqueta.retornoValidacaoTesteira = false;
    } catch (const std::exception &e) {
        MostrarMensagem(QString::fromLocal8Bit(e.what()), 12, true);
        etiqueta.retornoValidacaoTesteira = false;
    }
    // Released before archiving, so the next run without the spool does not wait on the archive.
    if (direto.owns_lock())
        direto.unlock();
    // On a worker, after the answer: the box never waits for its archive, and the
    // worker is ended (its queue run out) before its station lets the database go.
    // A run on a thread of its own has nothing that outlives its waiter: it
    // archives first, so that its completion stays the last thing it does.
    if (!m_naTrabalhadora)
        arquivar();
    m_conclusao->Concluir(etiqueta.retornoValidacaoTesteira, etiqueta.idLoteEntradaGerado);
    if (m_naTrabalhadora)
        arquivar();
}

void TGeraEtiquetaTesteira::arquivar()
{
    // A label that cannot be archived is logged and the rest are still tried. The list is emptied
    // either way.
    for (const EtiquetaArquivada &e : m_arquivo) {
        try {
            ArquivoEtiquetas::gravar(dataBaseNameThread, e);
        } catch (const std::exception &falha) {
            const db::Error *erro = dynamic_cast<const db::Error *>(&falha);
            qCWarning(lcDispositivo).noquote()
                << QStringLiteral("Etiqueta da caixa %1 não arquivada: %2")
                       .arg(e.numeroCaixa, erro ? erro->message() : QString::fromLocal8Bit(falha.what()));
        }
    }
    m_arquivo.clear();
}

void TGeraEtiquetaTesteira::Executar()
{
    etiqueta.iteracaoEtiquetas = 0;
    // A count of zero or less still prints one label.
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    // This unbraced if governs the whole runOnUiThread call below.
    if (etiqueta.BarraStatus || etiqueta.BarraProgressao)
    runOnUiThread(
        [e = etiqueta] {
            if (e.BarraStatus)
                e.BarraStatus->showMessage(QStringLiteral("Etiquetas : 1 de %1").arg(e.qtdEtiquetas));
            if (e.BarraProgressao) {
                e.BarraProgressao->setMaximum(e.qtdEtiquetas);
                e.BarraProgressao->setValue(0);
            }
        },
        true);

    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (m_conclusao->ParadaSolicitada())
            return;
        ++etiqueta.iteracaoEtiquetas;
        // "ISENTO" keeps its text on every label. Otherwise the first label keeps a given number
        // and every later label gets a fresh one: three labels with "123" get 123 and then two
        // generated numbers.
        if (etiqueta.numeroCaixa.toUpper() != QLatin1String("ISENTO")
            && (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1))
            etiqueta.numeroCaixa = GerarNumeroCaixa(etiqueta.idLinhaProducao, &etiqueta.codigoFabricaCodBar);
        // Reset for every label, since ValidarEtiqueta and the steps below may change them.
        validouEtq = true;
        cancelada = false;
        etiqueta.retornoValidacaoTesteira = true;
        if (etiqueta.validaTesteira)
            ValidarEtiqueta();
        if (validouEtq && etiqueta.geraLoteEntrada) {
            etiqueta.producao = 1;
            GerarLoteEntrada();
            // abortar ends the whole run, not just this label.
            if (abortar)
                return;
        }
        if (etiqueta.atualizaLoteAbate == 1) {
            AtualizarLoteAbate();
            if (abortar)
                return;
        }
        if (validouEtq && etiqueta.atualizaPrateleira)
            AtualizarPrateleira();
        if (validouEtq && etiqueta.imprimeTesteira) {
            if (etiqueta.seta2ViaImpressa)
                MarcarSegundaVia(dataBaseNameThread, etiqueta);
            // The && means the secondary layout is tried only after the primary one printed.
            const bool impressa = GerarEtiqueta(false) && GerarEtiqueta(true);
            if (abortar)
                return;
            if (!impressa && etiqueta.seta2ViaImpressa)
                DesmarcarSegundaVia(dataBaseNameThread, etiqueta);
        }
        // A label whose lot entry was cancelled (a shelf failure, say) may still
        // have printed, but the box it stands for is not registered.
        const bool desfeita = cancelada && etiqueta.geraLoteEntrada;
        etiqueta.retornoValidacaoTesteira = validouEtq && !desfeita;
        atualizarTela();
        // On success the confirmation panel is shown. Otherwise the outcome becomes whether the
        // label printed and its lot entry still stands.
        if (validouEtq && !desfeita && (etiquetaImpressa || !etiqueta.imprimeTesteira)) {
            if (QWidget *painel = etiqueta.pnlConfirmaPesagem) {
                runOnUiThread([painel] { painel->setVisible(true), painel->repaint(); }, true);
                // The run thread sleeps while the panel is visible, which keeps it up for about
                // 800 ms.
                QThread::msleep(800);
                runOnUiThread([painel] { painel->setVisible(false); }, true);
            }
        } else {
            etiqueta.retornoValidacaoTesteira = etiquetaImpressa && !desfeita;
        }
    }
}

void TGeraEtiquetaTesteira::atualizarTela()
{
    // The UI work reads this snapshot, not the run's live struct.
    const TEtiqueta e = etiqueta;
    // Callers without screen objects (the station's) cost no trip to the UI thread.
    if (!e.BarraProgressao && !e.BarraStatus && !e.Q_Rastreabilidade && !e.Q_Resumo && !e.Q_BuscaPallet
        && !e.Q_SaldoProducao)
        return;
    runOnUiThread(
        [e] {
            if (e.BarraProgressao)
                e.BarraProgressao->setValue(e.BarraProgressao->value() + 1);
            if (e.BarraStatus)
                e.BarraStatus->showMessage(
                    QStringLiteral("Etiquetas Impressas: %1 de %2").arg(e.iteracaoEtiquetas).arg(e.qtdEtiquetas));
            // Refresh failures of these two queries are swallowed. Only the pallet query's failure
            // is reported.
            for (db::Query *q : {e.Q_Rastreabilidade, e.Q_Resumo}) {
                if (!q)
                    continue;
                try {
                    q->Close();
                    q->Open();
                } catch (...) {
                }
            }
        },
        true);
    if (etiqueta.Q_BuscaPallet) {
        bool falhou = false;
        runOnUiThread(
            [q = etiqueta.Q_BuscaPallet, &falhou] {
                try {
                    q->Close();
                    q->Open();
                } catch (...) {
                    falhou = true;
                }
            },
            true);
        if (falhou)
            MostrarMensagem(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
    }
    if (db::Query *q = etiqueta.Q_SaldoProducao) {
        runOnUiThread(
            [q] {
                try {
                    // The current product is noted before reopening so the cursor can return to
                    // its row. If the product is gone, the cursor ends past the last row.
                    const QString produto = q->Active() && !q->Eof()
                                                ? q->FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString()
                                                : QString();
                    q->Close();
                    q->Open();
                    if (!produto.isEmpty()) {
                        for (q->First(); !q->Eof(); q->Next())
                            if (q->FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString() == produto)
                                break;
                    }
                    if (q->IsEmpty())
                        q->Close();
                } catch (...) {
                }
            },
            true);
    }
}

bool TGeraEtiquetaTesteira::GerarEtiqueta(bool secundaria)
{
    // A secondary id below 1 means there is no secondary layout, and that counts as printed.
    if (secundaria && qint64(etiqueta.idLayoutImpressaoSecundaria) < 1)
        return true;
    const double id = secundaria && qint64(etiqueta.idLayoutImpressaoSecundaria) > 0 ? etiqueta.idLayoutImpressaoSecundaria
                                                                                    : etiqueta.idLayoutImpressao;
    db::Query layout(dataBaseNameThread);
    layout.Add(QStringLiteral("SELECT L.ID_LAYOUT_EXP, L.DESCRICAO, L.ID_IDIOMA, L.SQL, L.ATIVO,"));
    layout.Add(QStringLiteral("       NVL(L.NOVO_LAYOUT, 0) NOVO_LAYOUT"));
    layout.Add(QStringLiteral("  FROM TERVO_VEN.LAYOUT_EXP L"));
    layout.Add(QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"));
    layout.ParamByName(QStringLiteral("ID_LAYOUT")) = id;
    layout.Open();
    if (layout.IsEmpty()) {
        MostrarMensagem(QStringLiteral("Verifique a existência do Layout Informado(") + QString::number(id, 'g', 15)
                            + QStringLiteral(")!"),
                        20, true);
        // A missing layout stops the whole run, not only this label.
        abortar = true;
        etiquetaImpressa = false;
        etiqueta.retornoValidacaoTesteira = false;  // the run ends here: no label, no success
        return false;
    }
    bool resultado = false;
    // Stays 0 for legacy layouts, and for new ones whose filling failed before a resolution was
    // chosen.
    int pontosPorMm = 0;  // a legacy layout's resolution is its own text's
    // Each entry of enviadas.envios becomes one archived label below, with its port, bytes,
    // printed flag and reason.
    RegistroEnvios enviadas;
    if (layout.FieldByName(QStringLiteral("NOVO_LAYOUT")).AsInteger() == 1) {
        TParametrosEtiquetaList lista;
        try {
            MontarParametrosEtiqueta(etiqueta, layout.FieldByName(QStringLiteral("SQL")).AsString(),
                                     quantidadeEtiquetasInternas, lista);
            resultado = lista.ImprimirLayout(etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, QString(), id);
        } catch (const db::Error &e) {
            // A layout error is shown and the label counts as not printed, but the run goes on.
            MostrarMensagem(e.message(), 20, true);
            resultado = false;
        }
        // Known once the layout was filled, whether or not the printer took it.
        if (!lista.resolucaoUsada().isEmpty())
            pontosPorMm = PontosPorMmDaResolucao(lista.resolucaoUsada());
    } else {
        resultado = GerarEtiquetaLegada(id, layout);
    }
    // An empty tipoArquivo archives nothing for this layout.
    if (!etiqueta.tipoArquivo.isEmpty()) {
        for (EnvioEtiqueta &envio : enviadas.envios) {
            EtiquetaArquivada a;
            a.tipo = etiqueta.tipoArquivo;
            // An error label's "box number" is its rejected row: kept apart, never found as a box's label.
            if (a.tipo == kTipoErro)
                a.idProducaoAutomatica = etiqueta.numeroCaixa.toDouble();
            else
                a.numeroCaixa = etiqueta.numeroCaixa;
            // The lot entry is the one the run made when it makes one, otherwise the one the
            // caller gave.
            a.idLoteEntrada = etiqueta.geraLoteEntrada ? etiqueta.idLoteEntradaGerado : etiqueta.idLoteEntradaArquivo;
            a.idLinhaProducao = etiqueta.idLinhaProducao;
            a.idLayout = id;
            a.estacao = etiqueta.nomeTerminal;
            a.porta = envio.porta;
            a.impressa = envio.impressa;
            a.motivo = envio.motivo;
            a.dados = std::move(envio.dados);
            a.pontosPorMm = pontosPorMm;
            m_arquivo.push_back(std::move(a));
        }
    }
    etiquetaImpressa = resultado;
    return resultado;
}

void TGeraEtiquetaTesteira::MostrarMensagem(const QString &texto, int tamanhoFonte, bool somErro)
{
    // Automated callers get only the first message, through the completion, and no window blocks
    // the line.
    if (etiqueta.mensagensAoChamador) {
        m_conclusao->registrarMensagem(texto);
        return;
    }
    // The font size and error sound are passed through to the standard message window.
    runOnUiThread([texto, tamanhoFonte, somErro] { MostrarMensagemPadrao(texto, tamanhoFonte, somErro); }, true);
}

} // namespace tervo
