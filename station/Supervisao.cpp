// Starting, stopping and recycling the reading thread.
#include "U_ProducaoAutomatizada.h"

#include "Database.h"
#include "DatabaseRoutines.h"
#include "DbError.h"
#include "ErrorGuard.h"
#include "TThreadLeitura.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QTcpSocket>
#include <QTimer>

namespace tervo {

namespace {
constexpr int kAdiamentoReciclagemMs = 10000;
} // namespace

void TF_ProducaoAutomatizada::btnInicioClick()
{
    if (btnInicio->text() != QLatin1String("Iniciar")) {
        vReiniciaThread = false;
        ControlarProcesso(0);
        return;
    }
    TThreadLeitura *thread = nullptr;
    try {
        thread = new TThreadLeitura(*this);
    } catch (const TThreadLeitura::AbortarInicio &) {
        return;  // refused with its own warning; the window stays stopped
    }
    // The window is told of the end, then the thread object goes (both on this thread).
    connect(thread, &QThread::finished, this,
            [this, thread] { runGuarded(this, [this, thread] { ExecutarDepoisThread(thread); }); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    ControlarProcesso(1);
}

void TF_ProducaoAutomatizada::ControlarProcesso(short modo)
{
    if (modo == 1) {
        vErroThread = false;
        vReiniciaThread = cbReiniciaThread->isChecked();
        mostrarStatus(tr("Aguardando a pesagem..."));
        btnInicio->setText(QStringLiteral("Parar"));
        AtualizarBotaoInicio();
        TimerThread.start();  // the count starts anew
        if (m_thread) {
            m_thread->LimpaDadosCaixa();
            const QVariant rendimento = ValorConfiguracao(QStringLiteral("utiliza_rendimento"));
            m_thread->utiliza_rendimento = rendimento.isNull() ? QVariant(0) : rendimento;
            m_thread->idioma = 0;
            m_thread->Iniciar();
            m_sinal.iniciar(estacao(), int(m_empresa.FieldByName(QStringLiteral("codigo_empresa")).AsFloat()),
                            linhaDoMonitor());
        }
    } else {
        mostrarStatus(QStringLiteral("Parado"));
        btnInicio->setText(QStringLiteral("Iniciar"));
        AtualizarBotaoInicio();
        TimerThread.stop();
        ssClientAutomatizacao.abort();
        if (m_thread)
            m_thread->Parar();
        m_sinal.parar();
    }
    cbLinhaProducao->setEnabled(modo != 1);
    edtDataProducao->setEnabled(modo != 1);
}

void TF_ProducaoAutomatizada::TimerThreadTimer()
{
    // A new run reads the line from the database: while the connection is lost
    // the running one keeps the conveyor port, and the recycle is tried again soon.
    db::Database *banco = db::Database::find(QStringLiteral("Data_Base"));
    if (banco && banco->connectionLost() && !banco->tryReconnect()) {
        QTimer::singleShot(kAdiamentoReciclagemMs, this, [this] {
            if (TimerThread.isActive())
                runGuarded(this, [this] { TimerThreadTimer(); });
        });
        return;
    }
    btnInicioClick();
    reiniciarReciclagem();
}

void TF_ProducaoAutomatizada::reiniciarReciclagem()
{
    // The outage may show only now, when the new run reads its line: the station
    // stopped for the recycle, so it starts again by itself once the database answers.
    try {
        btnInicioClick();
    } catch (const db::DatabaseUnavailable &falha) {
        mostrarStatus(QStringLiteral("Banco de dados indisponível - nova tentativa em instantes: ") + falha.message());
        QTimer::singleShot(kAdiamentoReciclagemMs, this, [this] {
            if (btnInicio->text() == QLatin1String("Iniciar"))
                runGuarded(this, [this] { reiniciarReciclagem(); });
        });
    }
}

void TF_ProducaoAutomatizada::ExecutarDepoisThread(TThreadLeitura *thread)
{
    mostrarStatus(QStringLiteral("Parado"));
    if (!thread->erroFinal().isEmpty())
        Monitoragem(QStringLiteral("Leitura encerrada: ") + thread->erroFinal());
    if (vErroThread && (thread == m_thread || !m_thread)) {
        ControlarProcesso(0);
        // A run that could not start (OPC server refused, tags missing) says why it stopped.
        if (!thread->erroFinal().isEmpty())
            mostrarStatus(QStringLiteral("Parado: ") + thread->erroFinal());
        return;
    }
    if (vReiniciaThread && m_thread && m_thread->terminada())
        ControlarProcesso(1);
}

bool TF_ProducaoAutomatizada::PortIsOpen(int porta, const QString &endereco)
{
    if (endereco.isEmpty())
        return false;
    QTcpSocket cliente;
    cliente.connectToHost(endereco, quint16(porta));
    return cliente.waitForConnected(200);
}

} // namespace tervo
