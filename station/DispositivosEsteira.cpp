// The station's devices: the reader and scale ports, and closing everything a run opened.
#include "U_ProducaoAutomatizada.h"

#include "Cp1252.h"
#include "LogEstacao.h"
#include "TextoPacote.h"

#include <QLineEdit>
#include <QMessageBox>

namespace tervo {

void TF_ProducaoAutomatizada::lerPorta(QSerialPort &porta, DivisorPacotes &pacotes, Mailbox &caixa)
{
    for (const QString &p : pacotes.alimentar(fromCp1252(porta.readAll())))
        caixa.set(apararPacote(p));
}

void TF_ProducaoAutomatizada::falhaPorta(QSerialPort &porta, QSerialPort::SerialPortError erro)
{
    // A device that went away reports read errors in a tight loop while the
    // port still looks open: close it, say so once, let the next start reopen it.
    if (erro != QSerialPort::ReadError && erro != QSerialPort::ResourceError)
        return;
    const QString nome = porta.portName();
    qCWarning(lcDispositivo).noquote() << QStringLiteral("Porta %1: erro (%2); fechada").arg(nome, porta.errorString());
    porta.close();
    mostrarStatus(QStringLiteral("Porta de Comunicação \"") + nome + QStringLiteral("\" desconectada."));
    Monitoragem(QStringLiteral("Porta desconectada: ") + nome);
}

void TF_ProducaoAutomatizada::avisar(const QString &mensagem)
{
    QMessageBox::warning(this, QStringLiteral(".:: Advertência ::."), mensagem);
}

void TF_ProducaoAutomatizada::avisarSemBloquear(const QString &mensagem)
{
    // A recycle every 25 minutes would otherwise stack one box per run, or hold the line on one.
    mostrarStatus(mensagem.simplified());
    if (!m_avisoDispositivo) {
        m_avisoDispositivo = new QMessageBox(QMessageBox::Warning, QStringLiteral(".:: Advertência ::."), QString(),
                                             QMessageBox::Ok, this);  // owned by the window, deleted when closed
        m_avisoDispositivo->setObjectName(QStringLiteral("avisoDispositivo"));
        m_avisoDispositivo->setAttribute(Qt::WA_DeleteOnClose);
        m_avisoDispositivo->setModal(false);
    }
    m_avisoDispositivo->setText(mensagem);
    m_avisoDispositivo->show();
}

void TF_ProducaoAutomatizada::fecharDispositivos(const void *dono)
{
    if (dono && dono != m_donoDispositivos)
        return;  // a run replaced by a newer one leaves the newer run's devices alone
    FecharDispositivo(m_comPortLeitorDispositivo);
    FecharDispositivo(m_comPortBalancaDispositivo);
    FecharDispositivo(m_ssClientBalanca);
    ssClientAutomatizacao.abort();
    ssServerAutomatizacao.close();
}

} // namespace tervo
