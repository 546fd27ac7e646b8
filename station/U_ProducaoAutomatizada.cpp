/*
 * Builds and drives the automatic production window. The constructor gives each query its SQL and
 * wires the timers, serial ports and network scale socket, and montarTela lays out the widgets and
 * connects their signals. On the first show, FormShow opens the company and parameter queries,
 * fills the line list, measures the server clock's offset and may pick a line and start a run by
 * itself. The start panel's colour follows the line, date and station being complete. The status
 * line joins the run's status with any label outage, and closing or destroying the window ends the
 * reading threads.
 */
#include "U_ProducaoAutomatizada.h"

#include "ConsultasJanela.h"
#include "ConsultasMonitor.h"
#include "GradeMonitor.h"
#include "PainelTotais.h"
#include "Database.h"
#include "ConsultasLeitura.h"
#include "DatabaseRoutines.h"
#include "LogEstacao.h"
#include "FormatSettings.h"
#include "ErrorGuard.h"
#include "MonitorModel.h"
#include "TotaisDia.h"
#include "TThreadLeitura.h"
#include "TrabalhadorEtiqueta.h"
#include "U_MensagemPadrao.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace tervo {

// A guarded pointer to the window, set by the constructor; it becomes null once the window is
// destroyed.
QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

namespace {

// Paired with the editor's minimum date and a blank special text, this date shows as an empty
// field, and linhaSelecionadaCompleta treats it as "no date chosen".
const QDate kSemData(1900, 1, 1);  // the date editor's "empty" value

QFont fonte(int pixels, bool negrito = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

// Sets both the Window and Button roles. Without autoFillBackground a QFrame would not paint its
// Window colour, so the start panel and legend swatches would stay uncoloured.
void pintar(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    p.setColor(QPalette::Button, cor);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    F_ProducaoAutomatizada = this;
    // Only the SQL text is set here. FormShow opens the company, Aplipack and parameter queries,
    // and Q_EmpresaAfterScroll reopens m_processo for the chosen line.
    m_empresa.SQL() = ConsultasJanela::empresa();
    m_aplipack.SQL() = ConsultasJanela::validaTodasLinhasAplipack();
    m_parametros.SQL() = ConsultasJanela::parametros();
    m_parametrosProducao.SQL() = ConsultasJanela::parametrosProducao();
    m_processo.SQL() = ConsultasJanela::processo();
    m_parametrosPLC.SQL() = ConsultasJanela::parametrosPLC();
    MainTable.SQL() = ConsultasMonitor::mainTable();
    m_monitorNovos.SQL() = ConsultasMonitor::mainTableNovos();
    m_progressoItem.SQL() = ConsultasMonitor::progressoItem();
    Q_ListError.SQL() = ConsultasJanela::listError();
    // One query per reading model, filed under its name; modeloConsulta hands them out by that
    // same name.
    for (const ConsultaLeitura &c : consultasDaLeitura()) {
        auto q = std::make_unique<db::Query>();
        q->SQL() = c.linhas;
        m_modelos[c.nome] = std::move(q);
    }
    montarTela();
    // 1,500,000 ms is 25 minutes, the recycle period of a run; FormShow replaces it with
    // intervaloReciclagem().
    TimerThread.setInterval(1500000);
    connect(&TimerThread, &QTimer::timeout, this, [this] { runGuarded(this, [this] { TimerThreadTimer(); }); });
    m_temporizadorMonitor.setSingleShot(true);
    m_temporizadorMonitor.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
    connect(&m_temporizadorMonitor, &QTimer::timeout, this, [this] { runGuarded(this, [this] { atualizarMonitor(); }); });
    connect(&m_comPortLeitorDispositivo, &QSerialPort::readyRead, this,
            [this] { lerPorta(m_comPortLeitorDispositivo, m_pacotesLeitor, m_comPortLeitor); });
    connect(&m_comPortBalancaDispositivo, &QSerialPort::readyRead, this,
            [this] { lerPorta(m_comPortBalancaDispositivo, m_pacotesBalanca, m_comPortBalanca); });
    connect(&m_comPortLeitorDispositivo, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { falhaPorta(m_comPortLeitorDispositivo, e); });
    connect(&m_comPortBalancaDispositivo, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { falhaPorta(m_comPortBalancaDispositivo, e); });
    // Every readyRead passes all the bytes available, decoded as Latin-1, to m_clientBalanca.
    connect(&m_ssClientBalanca, &QTcpSocket::readyRead, this,
            [this] { m_clientBalanca.set(QString::fromLatin1(m_ssClientBalanca.readAll())); });
    connect(&m_ssClientBalanca, &QTcpSocket::connected, this, [this] {
        qCInfo(lcDispositivo).noquote() << QStringLiteral("Balança de rede: conectada a %1:%2").arg(m_ssClientBalanca.peerName()).arg(m_ssClientBalanca.peerPort());
    });
    connect(&m_ssClientBalanca, &QTcpSocket::disconnected, this, [] { qCInfo(lcDispositivo) << "Balança de rede: desconectada"; });
    connect(&m_ssClientBalanca, &QTcpSocket::errorOccurred, this, [this] {
        qCWarning(lcDispositivo).noquote() << QStringLiteral("Balança de rede: erro (%1)").arg(m_ssClientBalanca.errorString());
    });
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada()
{
    // No run outlives its window (a recycled one may still be ending): each is
    // stopped and waited for here, still serving the calls it queues to this thread.
    for (const QPointer<TThreadLeitura> &t : std::as_const(m_threads)) {
        // The pointer is null when the thread object was already deleted after it finished.
        if (!t)
            continue;
        t->Terminar();
        // After the disconnect, no finished signal can reach ExecutarDepoisThread on a window that
        // is being torn down.
        t->disconnect(this);
        // wait(10) returns after at most 10 ms, so this loop alternates short waits with event
        // processing; user input is kept out in the meantime.
        while (t && !t->wait(10))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Released only after every reading thread has stopped.
    m_etiquetasSemExecucao.reset();
}

void TF_ProducaoAutomatizada::montarTela()
{
    auto *topo = new QGridLayout;
    // Each label goes into row 0 of the top grid with only an object name. retranslateUi later
    // finds it by that name to set its text, so the names here and there must match.
    const auto rotulo = [&](int coluna) {
        auto *l = new QLabel(this);
        l->setFont(fonte(13));
        topo->addWidget(l, 0, coluna);
        return l;
    };
    rotulo(0)->setObjectName(QStringLiteral("lblLinha"));
    rotulo(1)->setObjectName(QStringLiteral("lblData"));
    rotulo(2)->setObjectName(QStringLiteral("lblEstacao"));
    cbLinhaProducao = new QComboBox(this);
    cbLinhaProducao->setObjectName(QStringLiteral("cbLinhaProducao"));
    cbLinhaProducao->setFont(fonte(20));
    cbLinhaProducao->setMinimumWidth(380);
    edtDataProducao = new QDateEdit(this);
    edtDataProducao->setObjectName(QStringLiteral("edtDataProducao"));
    edtDataProducao->setFont(fonte(20));
    edtDataProducao->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtDataProducao->setMinimumDate(kSemData);
    edtDataProducao->setSpecialValueText(QStringLiteral(" "));
    edtDataProducao->setCalendarPopup(true);
    edtDataProducao->setDate(kSemData);
    edtestacao = new QLineEdit(this);
    edtestacao->setObjectName(QStringLiteral("edtestacao"));
    edtestacao->setFont(fonte(20));
    edtestacao->setEnabled(false);
    // The button is flat with white text, so the colour pintar gives this frame (green, red or
    // grey in AtualizarBotaoInicio) is what shows the start state.
    pnInicio = new QFrame(this);
    pnInicio->setObjectName(QStringLiteral("pnInicio"));
    pnInicio->setFixedSize(114, 32);
    btnInicio = new QPushButton(pnInicio);
    btnInicio->setObjectName(QStringLiteral("btnInicio"));
    btnInicio->setFlat(true);
    btnInicio->setGeometry(0, 0, 114, 32);
    btnInicio->setFont(fonte(20, true));
    btnInicio->setStyleSheet(QStringLiteral("color: white"));
    btnInicio->setText(QStringLiteral("Iniciar"));
    topo->addWidget(cbLinhaProducao, 1, 0);
    topo->addWidget(edtDataProducao, 1, 1);
    topo->addWidget(edtestacao, 1, 2);
    topo->addWidget(pnInicio, 1, 3);
    edtprogresso = new QLineEdit(this);
    edtprogresso->setObjectName(QStringLiteral("edtprogresso"));
    edtprogresso->setReadOnly(true);
    edtprogresso->setFont(fonte(32));
    topo->addWidget(edtprogresso, 2, 0, 1, 4);
    btnPing = new QPushButton(QStringLiteral("Ping"), this);
    btnTestarPorta = new QPushButton(QStringLiteral("Porta"), this);
    edtDiagnostico = new QSpinBox(this);
    for (QWidget *w : {static_cast<QWidget *>(btnPing), static_cast<QWidget *>(btnTestarPorta), static_cast<QWidget *>(edtDiagnostico)})
        w->hide();

    btnatualizar = new QToolButton(this);
    btnatualizar->setObjectName(QStringLiteral("btnatualizar"));
    btnatualizar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnatualizar->setAutoRaise(true);
    btnTabelaErros = new QToolButton(this);
    btnTabelaErros->setObjectName(QStringLiteral("btnTabelaErros"));
    btnTabelaErros->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnTabelaErros->setAutoRaise(true);
    btnEtiquetaCaixa = new QToolButton(this);
    btnEtiquetaCaixa->setObjectName(QStringLiteral("btnEtiquetaCaixa"));
    btnEtiquetaCaixa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnEtiquetaCaixa->setAutoRaise(true);
    btnPreviaLayout = new QToolButton(this);
    btnPreviaLayout->setObjectName(QStringLiteral("btnPreviaLayout"));
    btnPreviaLayout->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    btnPreviaLayout->setAutoRaise(true);
    auto *direita = new QVBoxLayout;
    direita->addWidget(btnatualizar);
    direita->addWidget(btnTabelaErros);
    direita->addWidget(btnEtiquetaCaixa);
    direita->addWidget(btnPreviaLayout);
    direita->addStretch();

    grdMonitor = new QTableView(this);
    grdMonitor->setObjectName(QStringLiteral("grdMonitor"));
    m_monitor = new MonitorModel(this);
    grdMonitor->setModel(m_monitor);
    configurarGradeMonitor(*grdMonitor);

    pnERROR_9999 = new QFrame(this);
    pnERROR_9999->setObjectName(QStringLiteral("pnERROR_9999"));
    pnERROR_9999->setFixedSize(12, 12);
    pintar(pnERROR_9999, corDoTom(TomMensagem::ErroGeral));
    pnERROR_0005 = new QFrame(this);
    pnERROR_0005->setObjectName(QStringLiteral("pnERROR_0005"));
    pnERROR_0005->setFixedSize(12, 12);
    pintar(pnERROR_0005, corDoTom(TomMensagem::CaixaUsada));
    cbMonitorar = new QCheckBox(this);
    cbReiniciaThread = new QCheckBox(this);
    // Hidden from the operator, but its checked state is still read whenever a run starts, in
    // ControlarProcesso.
    cbReiniciaThread->hide();
    mmMonitorar = new QPlainTextEdit(this);
    mmMonitorar->hide();
    pnTotais = new PainelTotais(this);
    mmDetalhe = new QPlainTextEdit(this);
    mmDetalhe->setObjectName(QStringLiteral("mmDetalhe"));
    mmDetalhe->setReadOnly(true);
    // The detail box is refreshed when the current row changes and when the model's data changes
    // or is reset.
    connect(grdMonitor->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { mostrarDetalhe(); });
    connect(m_monitor, &QAbstractItemModel::dataChanged, this, [this] { mostrarDetalhe(); });
    connect(m_monitor, &QAbstractItemModel::modelReset, this, [this] { mostrarDetalhe(); });
    auto *legenda = new QHBoxLayout;
    const auto texto = [&](const char *nome, bool negrito) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(nome));
        QFont f = l->font();
        f.setBold(negrito);
        l->setFont(f);
        legenda->addWidget(l);
    };
    texto("lblLegendas", true);
    legenda->addWidget(pnERROR_9999);
    texto("lblErrosGerais", false);
    legenda->addWidget(pnERROR_0005);
    texto("lblCaixaUtilizada", false);
    texto("lblF10", true);
    texto("lblPararAsuan", false);
    legenda->addStretch();
    legenda->addWidget(cbMonitorar);
    legenda->addWidget(cbReiniciaThread);

    auto *centro = new QHBoxLayout;
    centro->addWidget(grdMonitor, 1);
    centro->addLayout(direita);
    auto *tudo = new QVBoxLayout(this);
    tudo->addLayout(topo);
    tudo->addWidget(pnTotais);
    tudo->addLayout(centro, 1);
    tudo->addWidget(mmDetalhe);
    tudo->addLayout(legenda);
    tudo->addWidget(mmMonitorar);
    setFont(fonte(11));
    // Room for three lines of text plus 12 px of frame and margin.
    mmDetalhe->setFixedHeight(3 * mmDetalhe->fontMetrics().lineSpacing() + 12);
    resize(1200, 760);
    // The line's pace falls to nothing when boxes stop coming, with no refresh to say so.
    m_temporizadorRitmo.setInterval(15000);
    // Every 15 s the totals are redrawn with the server-clock time and the last item progress
    // received.
    connect(&m_temporizadorRitmo, &QTimer::timeout, this, [this] {
        pnTotais->mostrar(m_monitor->totais(), m_monitor->caixasPorMinuto(agoraNoServidor(), 5), m_ultimoProgresso);
    });
    m_temporizadorRitmo.start();

    connect(btnInicio, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { btnInicioClick(); }); });
    connect(btnatualizar, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { btnatualizarClick(); }); });
    connect(btnTabelaErros, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { btnTabelaErrosClick(); }); });
    connect(btnEtiquetaCaixa, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { btnEtiquetaCaixaClick(); }); });
    connect(btnPreviaLayout, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { btnPreviaLayoutClick(); }); });
    connect(cbLinhaProducao, &QComboBox::currentIndexChanged, this,
            [this] { runGuarded(this, [this] { Q_EmpresaAfterScroll(); }); });
    connect(edtDataProducao, &QDateEdit::dateChanged, this, [this] { runGuarded(this, [this] { AtualizarBotaoInicio(); }); });
    connect(edtprogresso, &QLineEdit::textChanged, this, [this] { edtprogressoChange(); });
    // With TERVO_ENDERECO_DIAGNOSTICO unset or empty, PortIsOpen returns false without connecting,
    // so the answer is "NOT OPEN".
    connect(btnTestarPorta, &QPushButton::clicked, this, [this] {
        // A diagnostic the technician asked for: the answer is shown, not traced away.
        QMessageBox::information(this, QStringLiteral("Mensagem"),
                                 PortIsOpen(9095, qEnvironmentVariable("TERVO_ENDERECO_DIAGNOSTICO"))
                                     ? QStringLiteral("OPEN")
                                     : QStringLiteral("NOT OPEN"));
    });
    // Runs last, because every findChild lookup in retranslateUi needs its named label to exist
    // already.
    retranslateUi();
}

void TF_ProducaoAutomatizada::retranslateUi()
{
    // Before the first show, no vendor is known yet, so the title is the plain one; afterwards
    // m_tituloAsuan picks between the two suffixes.
    if (!m_mostrada)
        setWindowTitle(tr("Produção Automática"));
    else
        setWindowTitle(m_tituloAsuan ? tr("Produção Automática - Asuan")
                                     : tr("Produção Automática - Conexão Balança/Leitor Serial"));
    findChild<QLabel *>(QStringLiteral("lblLinha"))->setText(tr("Linha de Produção"));
    findChild<QLabel *>(QStringLiteral("lblData"))->setText(tr("Data de Produção"));
    findChild<QLabel *>(QStringLiteral("lblEstacao"))->setText(tr("Estação de Trabalho"));
    findChild<QLabel *>(QStringLiteral("lblLegendas"))->setText(tr("Legendas:"));
    findChild<QLabel *>(QStringLiteral("lblErrosGerais"))->setText(tr("Erros gerais"));
    findChild<QLabel *>(QStringLiteral("lblCaixaUtilizada"))->setText(tr("Caixa já utilizada"));
    findChild<QLabel *>(QStringLiteral("lblF10"))->setText(QStringLiteral("F10"));
    findChild<QLabel *>(QStringLiteral("lblPararAsuan"))->setText(tr("- Parar Automação Asuan"));
    btnatualizar->setToolTip(tr("Atualiza Informações"));
    btnTabelaErros->setToolTip(tr("Tabela de Erros PLC/ERP"));
    btnEtiquetaCaixa->setToolTip(tr("Etiqueta da caixa selecionada: ver e reimprimir"));
    btnPreviaLayout->setToolTip(tr("Prévia de um layout de etiqueta com dados de exemplo"));
    cbMonitorar->setText(tr("Monitorar"));
    cbReiniciaThread->setText(tr("Reiniciar Processo Automaticamente"));
    m_monitor->retranslate();
    pnTotais->retranslate();
}

void TF_ProducaoAutomatizada::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show: showing the window again after a hide does not reload
    // lines or parameters.
    if (!m_mostrada)
        runGuarded(this, [this] { FormShow(); });
}

void TF_ProducaoAutomatizada::FormShow()
{
    m_mostrada = true;
    // Border icons (system menu and maximise, no minimise) are set once in the
    // constructor: changing flags on a shown window hides it and ends a modal run.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Closing then opening re-runs each query, so a second FormShow would not keep stale rows.
    m_empresa.Close();
    m_empresa.Open();
    m_aplipack.Close();
    m_aplipack.Open();
    {
        // Without the blocker, each addItem could fire currentIndexChanged and run
        // Q_EmpresaAfterScroll, moving the company cursor and reopening m_processo mid-fill.
        const QSignalBlocker bloqueio(cbLinhaProducao);
        cbLinhaProducao->clear();
        for (m_empresa.First(); !m_empresa.Eof(); m_empresa.Next())
            cbLinhaProducao->addItem(m_empresa.FieldByName(QStringLiteral("descricao")).AsString(),
                                       m_empresa.FieldByName(QStringLiteral("id_linha_producao")).Value());
        // Returns the cursor to the first row: the vendor and company read below come from it, not
        // from the line the operator later picks.
        m_empresa.First();
        cbLinhaProducao->setCurrentIndex(-1);  // the list shows no line until the operator picks one
    }
    // The vendor as the run will take it: trimmed and in any case.
    const FornecedorEsteira *fornecedor =
        acharFornecedor(m_fornecedores, m_empresa.FieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).AsString());
    m_tituloAsuan = fornecedor && fornecedor->nome == QLatin1String("Asuan");
    retranslateUi();
    AtualizarBotaoInicio();
    const QDateTime servidor = DataServidor();
    // The rows carry the server's time: the pace is counted on its clock.
    m_defasagemServidorMs = servidor.isValid() ? QDateTime::currentDateTime().msecsTo(servidor) : 0;
    // Setting the date emits dateChanged, which reruns AtualizarBotaoInicio now that a real date
    // is present.
    edtDataProducao->setDate(servidor.date());
    edtestacao->setText(NomeEstacao());
    // Copied beside the edit box for the reading thread; see estacao().
    m_estacao.set(edtestacao->text());
    const QVariant empresa = m_empresa.FieldByName(QStringLiteral("codigo_empresa")).Value();
    m_parametros.Close();
    m_parametros.ParamByName(QStringLiteral("codigo_empresa")) = empresa.toDouble();
    m_parametros.Open();
    m_parametrosProducao.Close();
    m_parametrosProducao.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = empresa.toDouble();
    m_parametrosProducao.ParamByName(QStringLiteral("NOME_ESTACAO")) = NomeEstacao();
    m_parametrosProducao.Open();
    edtprogresso->setText(tr("Aguardando iniciar o processo..."));
    TimerThread.stop();
    // The timer stays stopped with its new period; ControlarProcesso starts it when a run begins.
    TimerThread.setInterval(intervaloReciclagem());
    codControleConexao = 10;
    // Called last, so the line list, date and station are in place before a line can be chosen or
    // a run started.
    selecaoAutomatica();
}

QDateTime TF_ProducaoAutomatizada::agoraNoServidor() const
{
    return QDateTime::currentDateTime().addMSecs(m_defasagemServidorMs);
}

int TF_ProducaoAutomatizada::intervaloReciclagem()
{
    // 25 minutes; an installation (or a test) may set another period in seconds.
    bool ok = false;
    const int segundos = qEnvironmentVariableIntValue("TERVO_RECICLAGEM_SEGUNDOS", &ok);
    // With TERVO_RECICLAGEM_SEGUNDOS=600 the period is 600000 ms. A value that is not a number, or
    // is zero or negative, falls back to 1,500,000 ms.
    return ok && segundos > 0 ? segundos * 1000 : 1500000;
}

void TF_ProducaoAutomatizada::selecaoAutomatica()
{
    // Unattended stations: the host's session parameters LINHA and INICIAR.
    db::Database *base = db::Database::find(QStringLiteral("Data_Base"));
    if (!base)
        return;
    bool ok = false;
    // If LINHA is missing, not a number, or matches no listed line, nothing is selected and no run
    // is started.
    const double linha = base->paramValue(QStringLiteral("LINHA")).toDouble(&ok);
    if (!ok || !selecionarLinha(linha))
        return;
    // Only "1", after trimming, starts a run. The zero-delay timer lets FormShow finish first, and
    // the check inside drops the start if the button is disabled or a run is already on.
    if (base->paramValue(QStringLiteral("INICIAR")).trimmed() == QLatin1String("1"))
        QTimer::singleShot(0, this, [this] {
            if (pnInicio->isEnabled() && btnInicio->text() == QLatin1String("Iniciar"))
                runGuarded(this, [this] { btnInicioClick(); });
        });
}

bool TF_ProducaoAutomatizada::linhaSelecionadaCompleta() const
{
    // All three must hold: a station name, a line picked (index 0 or above) and a date other than
    // the empty marker.
    return !edtestacao->text().isEmpty() && cbLinhaProducao->currentIndex() >= 0
           && edtDataProducao->date() != kSemData;
}

void TF_ProducaoAutomatizada::AtualizarBotaoInicio()
{
    if (linhaSelecionadaCompleta()) {
        // Stopped: the panel turns green and is enabled. Running: the text stays "Parar" and the
        // panel turns red, keeping its current enabled state.
        if (btnInicio->text() != QLatin1String("Parar")) {
            pintar(pnInicio, QColor(0, 128, 0));
            pnInicio->setEnabled(true);
        } else {
            btnInicio->setText(QStringLiteral("Parar"));
            pintar(pnInicio, QColor(204, 0, 0));
        }
    } else {
        // Grey and disabled; F10 checks the same enabled flag, so it cannot start an incomplete
        // selection either.
        pintar(pnInicio, QColor(160, 160, 164));
        pnInicio->setEnabled(false);
    }
}

void TF_ProducaoAutomatizada::Q_EmpresaAfterScroll()
{
    const int linha = cbLinhaProducao->currentIndex();
    // The combo was filled in the query's own order, so its index picks the matching record. At -1
    // the cursor stays put, and m_processo is still reopened for the current row's line.
    if (linha >= 0)
        m_empresa.SetRecNo(linha);
    AtualizarBotaoInicio();
    m_processo.Close();
    m_processo.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")) =
        m_empresa.FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
    m_processo.Open();
}

bool TF_ProducaoAutomatizada::selecionarLinha(double idLinha)
{
    for (int i = 0; i < cbLinhaProducao->count(); ++i) {
        // The first item whose id equals exactly is chosen. setCurrentIndex signals only when the
        // index actually changes, and that signal then runs Q_EmpresaAfterScroll.
        if (cbLinhaProducao->itemData(i).toDouble() == idLinha) {
            cbLinhaProducao->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TF_ProducaoAutomatizada::keyPressEvent(QKeyEvent *event)
{
    // F10 acts like the button, starting or stopping, but only while the panel is enabled; the key
    // is consumed even when it is not.
    if (event->key() == Qt::Key_F10) {
        if (pnInicio->isEnabled())
            runGuarded(this, [this] { btnInicioClick(); });
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;  // Esc would close the dialog under a running line
    QDialog::keyPressEvent(event);
}

void TF_ProducaoAutomatizada::closeEvent(QCloseEvent *event)
{
    // Only an operator's close is refused during a run; a close from code is not spontaneous and
    // goes on to end the thread below.
    if (btnInicio->text() == QLatin1String("Parar") && event->spontaneous()) {
        // While a run is on the operator cannot close the window: stop first.
        event->ignore();
        return;
    }
    if (m_thread && !m_thread->terminada())
        m_thread->Terminar();
    // The window no longer points at a run; the destructor still reaches the thread through
    // m_threads.
    m_thread = nullptr;
    m_sinal.parar();
    QDialog::closeEvent(event);
}

const db::Query &TF_ProducaoAutomatizada::modeloConsulta(const QString &nome) { return *m_modelos.at(nome); }

QString TF_ProducaoAutomatizada::estacao() const
{
    // The run reads a copy kept beside the edit box: widgets are the UI thread's.
    return m_estacao.value();
}

void TF_ProducaoAutomatizada::mostrarStatus(const QString &texto)
{
    // Kept so that avisarEtiqueta can rebuild the line when the warning changes without a new
    // status.
    m_status = texto;
    // A label outage stays in sight while the run's status changes with every box.
    edtprogresso->setText(m_avisoEtiqueta.isEmpty() || texto == QLatin1String("Parado")
                              ? texto
                              : texto + QStringLiteral(" | Etiqueta não impressa: ") + m_avisoEtiqueta);
}

void TF_ProducaoAutomatizada::avisarEtiqueta(const QString &mensagem)
{
    // A new outage means no warning was held before and the message is not empty; an empty message
    // clears the warning without a window.
    const bool novaFalha = m_avisoEtiqueta.isEmpty() && !mensagem.isEmpty();
    // simplified() folds line breaks and runs of spaces so the status stays on one line, while the
    // window below gets the message as it came.
    m_avisoEtiqueta = mensagem.simplified();
    mostrarStatus(m_status);
    if (!novaFalha)
        return;
    // One window per outage, left open until the operator closes it; the line goes on.
    const QString texto = QStringLiteral("Etiqueta não impressa: as caixas são rejeitadas até a impressora voltar.")
                          + u'\r' + mensagem;
    // If the warning window is still open, it is reused with the new text; otherwise a new one is
    // opened.
    if (auto *aberta = qobject_cast<TF_MensagemPadrao *>(m_janelaAvisoEtiqueta.data()))
        aberta->mostrarTexto(texto, 14);
    else
        m_janelaAvisoEtiqueta = AbrirMensagemPadrao(this, texto, 14, true);
}

void TF_ProducaoAutomatizada::edtprogressoChange()
{
    // "Parado", or "Parado: " with why a run could not start.
    const QString texto = edtprogresso->text();
    // "Parado: …" can still carry the label warning after it, because mostrarStatus leaves out
    // only the exact "Parado"; the prefix test still makes it red.
    const bool parado = texto == QLatin1String("Parado") || texto.startsWith(QLatin1String("Parado: "));
    QPalette p = edtprogresso->palette();
    p.setColor(QPalette::Text, parado ? QColor(255, 0, 0) : QColor(0, 0, 0));
    edtprogresso->setPalette(p);
}

void TF_ProducaoAutomatizada::Monitoragem(const QString &) {}

} // namespace tervo
