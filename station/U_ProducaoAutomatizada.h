#pragma once

#include "CaixaString.h"
#include "JanelaProducao.h"
#include "Mailbox.h"
#include "Portas.h"
#include "Query.h"
#include "RejeicoesPendentes.h"
#include "PainelTotais.h"
#include "RespostasCaixa.h"
#include "SinalEstacao.h"
#include "TThreadLeitura.h"

#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace tervo {

class TThreadLeitura;
class MonitorModel;

/// The operator's window of the automated production station: choice of line
/// and date, start and stop of the reading thread, and the production monitor.
class TF_ProducaoAutomatizada : public QDialog, public JanelaProducao {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget *parent = nullptr);
    ~TF_ProducaoAutomatizada() override;

    // Controls, by their names in the station's documentation.
    QComboBox *cbLinhaProducao = nullptr;  ///< the line list, DBLookupComboBox1 in the station's documentation
    QDateEdit *edtDataProducao = nullptr;  ///< the production date, cxDateEdit1
    QLineEdit *edtestacao = nullptr;
    QFrame *pnInicio = nullptr;
    QPushButton *btnInicio = nullptr;
    QLineEdit *edtprogresso = nullptr;
    QPushButton *btnPing = nullptr;  ///< hidden diagnostics button "Ping", Button1
    QPushButton *btnTestarPorta = nullptr;  ///< hidden port probe, Button2
    QSpinBox *edtDiagnostico = nullptr;  ///< hidden diagnostics number, SpinEdit1
    QToolButton *btnatualizar = nullptr;
    QToolButton *btnTabelaErros = nullptr;
    QToolButton *btnEtiquetaCaixa = nullptr;  ///< the selected box's archived label
    QToolButton *btnPreviaLayout = nullptr;   ///< a label layout drawn with sample data
    QTableView *grdMonitor = nullptr;  ///< the production monitor, cxGrid1
    QFrame *pnERROR_9999 = nullptr;
    QFrame *pnERROR_0005 = nullptr;
    QCheckBox *cbMonitorar = nullptr;
    QCheckBox *cbReiniciaThread = nullptr;
    QPlainTextEdit *mmMonitorar = nullptr;
    PainelTotais *pnTotais = nullptr;  ///< the day's running totals above the monitor
    QPlainTextEdit *mmDetalhe = nullptr;  ///< every field of the monitor's selected row
    QTimer TimerThread;

    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};
    int codControleConexao = 0;

    // Operations.
    void FormShow();
    void AtualizarBotaoInicio();
    void Q_EmpresaAfterScroll();
    void btnInicioClick();
    void ControlarProcesso(short modo) override;
    void TimerThreadTimer();
    void ExecutarDepoisThread(TThreadLeitura *thread);
    /// Reloads the monitor's whole day (the refresh button).
    void btnatualizarClick() override;
    /// Asks for a monitor refresh from any thread; a burst of requests runs at
    /// most two refreshes a second, each reading only what is new or changed.
    void solicitarAtualizacao() override;
    /// Monitor refreshes run so far, whole or incremental.
    int atualizacoesMonitor() const { return m_atualizacoesMonitor; }
    /// Whether a requested refresh has yet to run.
    bool atualizacaoPendente() const { return m_atualizacaoPedida || m_temporizadorMonitor.isActive(); }
    void btnTabelaErrosClick();
    /// The selected row's box label from the archive, as a picture, with its reprint.
    void btnEtiquetaCaixaClick();
    /// The label window it opened, while open.
    QDialog *janelaEtiqueta() const { return m_janelaEtiqueta.data(); }
    /// A layout of the label layouts filled with the line's last box (or sample values) and drawn.
    void btnPreviaLayoutClick();
    QDialog *janelaPrevia() const { return m_janelaPrevia.data(); }
    /// Runs `tarefa`, work for the printer `porta`: for the line's own printer on
    /// the current run's label worker, between its boxes' labels and on its
    /// connections; for another printer, or with no run, on the window's own worker.
    void executarNaImpressora(const QString &porta, std::function<void()> tarefa);
    void Monitoragem(const QString &mensagem) override;
    bool ImpressaoErro(int qtd, double idioma, const QString &numeroCaixa, TrabalhadorEtiqueta *trabalhador) override;
    /// Whether a TCP connection to the address and port succeeds within 200 ms.
    static bool PortIsOpen(int porta, const QString &endereco);

    /// Chooses a line by its id (as the host's --line does); false when not listed.
    bool selecionarLinha(double idLinha);
    /// Renders the error-table report on a paged device (printer, PDF, preview).
    void renderizarTabelaErros(QPagedPaintDevice &device);
    TThreadLeitura *threadAtual() const { return m_thread; }
    /// The legend colour a monitor message takes; invalid for none.
    QColor corDaMensagem(const QVariant &mensagem) const;

    // JanelaProducao.
    db::Query &Q_Empresa() override { return m_empresa; }
    db::Query &Q_Parametros() override { return m_parametros; }
    db::Query &Q_ParametrosProducao() override { return m_parametrosProducao; }
    db::Query &Q_Processo() override { return m_processo; }
    db::Query &Q_ParametrosPLC() override { return m_parametrosPLC; }
    db::Query &Q_ValidaTodasLinhasAplipack() override { return m_aplipack; }
    const db::Query &modeloConsulta(const QString &nome) override;
    QString estacao() const override;
    const TabelaFornecedores &fornecedores() const override { return m_fornecedores; }
    /// The vendors later runs can drive, in place of the station's own (a controller under test).
    void usarFornecedores(TabelaFornecedores tabela) { m_fornecedores = std::move(tabela); }
    Mailbox &vRetornoComPortLeitor() override { return m_comPortLeitor; }
    Mailbox &vRetornoComPortBalanca() override { return m_comPortBalanca; }
    Mailbox &vRetornossClientBalanca() override { return m_clientBalanca; }
    Mailbox &vRetornossClientAutomatizacao() override { return m_clientAutomatizacao; }
    Mailbox &vRetornossServerAutomatizacao() override { return m_serverAutomatizacao; }
    Mailbox &vControleValor() override { return m_controleValor; }
    RespostasCaixa &respostasCaixa() override { return m_respostas; }
    RejeicoesPendentes &rejeicoesPendentes() override { return m_rejeicoesPendentes; }
    void setErroThread(bool erro) override { vErroThread = erro; }
    void setReiniciaThread(bool reinicia) override { vReiniciaThread = reinicia; }
    QTcpServer &servidorEsteira() override { return ssServerAutomatizacao; }
    QTcpSocket &clienteEsteira() override { return ssClientAutomatizacao; }
    void assumirDispositivos(const void *dono) override { m_donoDispositivos = dono; }
    void fecharDispositivos(const void *dono) override;
    void mostrarStatus(const QString &texto) override;
    QObject *contexto() override { return this; }
    QSerialPort &ComPortLeitor() override { return m_comPortLeitorDispositivo; }
    QSerialPort &ComPortBalanca() override { return m_comPortBalancaDispositivo; }
    QTcpSocket &ssClientBalanca() override { return m_ssClientBalanca; }
    DivisorPacotes &DataPacketLeitor() override { return m_pacotesLeitor; }
    DivisorPacotes &DataPacketBalanca() override { return m_pacotesBalanca; }
    void avisar(const QString &mensagem) override;
    void avisarSemBloquear(const QString &mensagem) override;
    void avisarEtiqueta(const QString &mensagem) override;
    /// The open message of the current label outage, if any (tests read it).
    QWidget *avisoEtiqueta() const { return m_janelaAvisoEtiqueta; }

    db::Query MainTable;
    db::Query m_monitorNovos;  ///< the monitor's incremental refresh
    db::Query m_progressoItem;  ///< the current order item's progress, once per refresh
    ProgressoItem m_ultimoProgresso;
    qint64 m_defasagemServidorMs = 0;  // the server's clock ahead of this one
    QTimer m_temporizadorRitmo;
    db::Query Q_ListError;
    QTcpServer ssServerAutomatizacao;
    QTcpSocket ssClientAutomatizacao;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TabelaFornecedores m_fornecedores = fornecedoresEsteira();
    void montarTela();
    void retranslateUi();
    void edtprogressoChange();
    bool linhaSelecionadaCompleta() const;
    void selecaoAutomatica();
    /// Now on the database server's clock (its rows' times), as measured when the station was set up.
    QDateTime agoraNoServidor() const;
    static int intervaloReciclagem();
    void agendarAtualizacao();
    /// The second half of the recycle: starts the run, again later while the database is away.
    void reiniciarReciclagem();
    void atualizarMonitor();
    void atualizarMonitorAgora();
    /// The running totals after a refresh: the rows' own, and one statement for the order item.
    void atualizarTotais();
    void mostrarDetalhe();
    double linhaDoMonitor() const;
    /// The station's printers (PORTA_IMPRESSORA_1, then _2), blanks and repeats left out.
    QStringList impressorasDaEstacao() const;
    /// The station's Zebra resolution in dots per millimetre (8 when not set).
    int pontosPorMmDaEstacao() const;

    db::Query m_empresa, m_aplipack, m_parametros, m_parametrosProducao, m_processo, m_parametrosPLC;
    std::map<QString, std::unique_ptr<db::Query>> m_modelos;
    Mailbox m_comPortLeitor, m_comPortBalanca, m_clientBalanca, m_clientAutomatizacao, m_serverAutomatizacao,
        m_controleValor;
    RespostasCaixa m_respostas;
    RejeicoesPendentes m_rejeicoesPendentes;
    QPointer<TThreadLeitura> m_thread;
    QList<QPointer<TThreadLeitura>> m_threads;  ///< every run this window started
    MonitorModel *m_monitor = nullptr;
    SinalEstacao m_sinal;  ///< the run's heartbeat row for the plant view
    std::atomic<bool> m_atualizacaoPedida{false};  ///< a refresh is asked for and not yet begun
    QTimer m_temporizadorMonitor;
    QElapsedTimer m_ultimaAtualizacao;  ///< since the last refresh began
    int m_atualizacoesMonitor = 0;
    bool m_monitorCarregado = false;  ///< the grid holds m_diaMonitor and m_linhaMonitor whole
    QDate m_diaMonitor;
    double m_linhaMonitor = 0;
    const void *m_donoDispositivos = nullptr;
    QSerialPort m_comPortLeitorDispositivo;
    QSerialPort m_comPortBalancaDispositivo;
    QTcpSocket m_ssClientBalanca;
    DivisorPacotes m_pacotesLeitor, m_pacotesBalanca;
    void lerPorta(QSerialPort &porta, DivisorPacotes &pacotes, Mailbox &caixa);
    void falhaPorta(QSerialPort &porta, QSerialPort::SerialPortError erro);
    QImage m_logotipo;
    bool m_logotipoCarregado = false;
    bool m_mostrada = false;
    bool m_tituloAsuan = false;
    Mailbox m_estacao;
    QString m_status;                          ///< the run's own status text
    QString m_avisoEtiqueta;                   ///< why labels do not print; empty when they do
    QPointer<QWidget> m_janelaAvisoEtiqueta;  ///< one message per outage
    QPointer<QMessageBox> m_avisoDispositivo;  ///< a device warning left open, reused
    QPointer<QDialog> m_janelaEtiqueta;
    QPointer<QDialog> m_janelaPrevia;
    std::unique_ptr<TrabalhadorEtiqueta> m_etiquetasSemExecucao;  ///< labels printed by hand while no run is on
};

/// The current station window; empty once it is destroyed.
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

} // namespace tervo
