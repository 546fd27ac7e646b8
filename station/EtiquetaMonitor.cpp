// The monitor's way to a box's archived label.
#include "U_ProducaoAutomatizada.h"

#include "DatabaseRoutines.h"
#include "JanelaEtiquetaCaixa.h"
#include "JanelaPreviaLayout.h"
#include "U_EtiquetaZPL.h"
#include "MonitorModel.h"
#include "TThreadLeitura.h"
#include "TrabalhadorEtiqueta.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace tervo {

// Opens the archived label of the box in the monitor's selected row. Any earlier label window is
// closed first.
void TF_ProducaoAutomatizada::btnEtiquetaCaixaClick()
{
    const QModelIndexList linhas = grdMonitor->selectionModel() ? grdMonitor->selectionModel()->selectedRows()
                                                                : QModelIndexList();
    // The selected row comes first; if nothing is selected, the row holding focus is used.
    const QModelIndex atual = linhas.isEmpty() ? grdMonitor->currentIndex() : linhas.first();
    const QString numero = atual.isValid() ? m_monitor->numeroCaixa(atual.row()) : QString();
    // A row without a box number, or no row at all, only gets a monitor message.
    if (numero.isEmpty()) {
        Monitoragem(tr("Selecione no monitor uma caixa com número."));
        return;
    }
    TF_EtiquetaCaixa::Contexto c;
    c.numeroCaixa = numero;
    c.estacao = estacao();
    c.usuario = UsuarioAtual().trimmed();
    c.impressoras = impressorasDaEstacao();
    // The resolution is filled in only when the production parameters are loaded; otherwise the
    // Contexto's own value stands.
    if (m_parametrosProducao.Active() && !m_parametrosProducao.IsEmpty())
        c.pontosPorMm = pontosPorMmDaEstacao();
    const QPointer<TF_ProducaoAutomatizada> estacao(this);
    // Holds the station through a QPointer, so a reprint requested after the station window is
    // gone does nothing.
    c.executar = [estacao](const QString &porta, std::function<void()> tarefa) {
        if (estacao)
            estacao->executarNaImpressora(porta, std::move(tarefa));
    };
    if (m_janelaEtiqueta)
        m_janelaEtiqueta->close();
    auto *janela = new TF_EtiquetaCaixa(this, c);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    m_janelaEtiqueta = janela;
    // Not modal: the line goes on while the operator looks at a label.
    janela->show();
}

QStringList TF_ProducaoAutomatizada::impressorasDaEstacao() const
{
    // PORTA_IMPRESSORA_1 then PORTA_IMPRESSORA_2, trimmed, with empty entries and exact duplicates
    // skipped. The first entry counts as the line's own printer in executarNaImpressora.
    QStringList impressoras;
    if (!m_parametrosProducao.Active() || m_parametrosProducao.IsEmpty())
        return impressoras;
    for (const char *coluna : {"PORTA_IMPRESSORA_1", "PORTA_IMPRESSORA_2"}) {
        const QString porta = m_parametrosProducao.HasField(QLatin1String(coluna))
                                  ? m_parametrosProducao.FieldByName(QLatin1String(coluna)).AsString().trimmed()
                                  : QString();
        if (!porta.isEmpty() && !impressoras.contains(porta))
            impressoras << porta;
    }
    return impressoras;
}

int TF_ProducaoAutomatizada::pontosPorMmDaEstacao() const
{
    // Without parameters or the column, it assumes 8 dots per mm.
    if (!m_parametrosProducao.Active() || m_parametrosProducao.IsEmpty()
        || !m_parametrosProducao.HasField(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")))
        return 8;
    return PontosPorMmDaResolucao(
        m_parametrosProducao.FieldByName(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")).AsString().trimmed());
}

void TF_ProducaoAutomatizada::btnPreviaLayoutClick()
{
    TF_PreviaLayout::Contexto c;
    c.idLinha = linhaDoMonitor();
    c.pontosPorMm = pontosPorMmDaEstacao();
    if (m_janelaPrevia)
        m_janelaPrevia->close();
    auto *janela = new TF_PreviaLayout(this, c);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    m_janelaPrevia = janela;
    janela->show();
}

void TF_ProducaoAutomatizada::executarNaImpressora(const QString &porta, std::function<void()> tarefa)
{
    // Only the line's own printer is worth a box's wait: a reprint to another
    // (dead or jammed, perhaps) never holds the run's labels up.
    const QStringList impressoras = impressorasDaEstacao();
    // The match is case-insensitive after trimming. For example, with printers {"COM3", "COM4"},
    // the port " com3 " counts as the line's own printer, while "COM4" does not.
    const bool daLinha = !impressoras.isEmpty() && porta.trimmed().compare(impressoras.first(), Qt::CaseInsensitive) == 0;
    // The task goes to the reading thread only while it runs and executarEtiqueta accepts it;
    // otherwise it falls through to the separate worker.
    if (daLinha && m_thread && !m_thread->isFinished()
        && m_thread->executarEtiqueta(tarefa))
        return;
    // The worker is created on first need and kept for later reprints.
    if (!m_etiquetasSemExecucao)
        m_etiquetasSemExecucao = std::make_unique<TrabalhadorEtiqueta>();
    m_etiquetasSemExecucao->executar(std::move(tarefa));
}

} // namespace tervo
