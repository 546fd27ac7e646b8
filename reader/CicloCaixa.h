#pragma once

#include "ErrosEsteira.h"
#include "RejeicoesPendentes.h"
#include "JanelaProducao.h"
#include "Query.h"
#include "TParametrizacaoPeriferico.h"
#include "U_RotinaBalanca.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tervo {

namespace db {
class DatabaseUnavailable;
class Query;
}
class TEtiquetaConclusao;
class TrabalhadorEtiqueta;

/// The per-box work of the reading thread: reading a box on the line's
/// channel, its checks, lot separation, registration, label and answer.
/// Runs on the reading thread; reaches the window only through JanelaProducao.
class CicloCaixa {
public:
    using Consultas = std::map<QString, std::unique_ptr<db::Query>>;
    CicloCaixa(JanelaProducao &janela, Consultas &consultas, std::function<bool()> parar);
    ~CicloCaixa();
    /// A run's own queries (UI thread): the window's templates, and its selection
    /// and parameter queries copied with their rows, so a recycled run that is
    /// still ending never shares a query object with the new one.
    static Consultas copiarConsultas(JanelaProducao &janela);

    // The line's channel's rules for its boxes.
    bool exigePecas = false;
    bool verificaQuantidadeProduzida = true;
    QVariant utiliza_rendimento;
    double idioma = 0;
    int vImprimiEtiquetaErro = 0;

    // One box.
    void LimpaDadosCaixa();
    void ValidarCaixa();
    void SepararLote();
    /// The box's checks, lot separation and registration (or, for a box the
    /// checks reject, its rejected row) as one transaction. Any failure rolls
    /// it all back and leaves the failure's text in `vERRO`. The label follows
    /// the commit (GeraEtiquetaCaixa with `vNumeroCaixa`).
    void ProcessarCaixa();
    /// Writes the lot entry, closes a finished order item and writes the production row.
    void RegistrarCaixa();
    /// Records the rejected box; returns the new row's id as text.
    QString RegistrarErro();
    /// The rejected box's row: the one its transaction wrote, else a new one in
    /// its own transaction (with the cancellation of a lot entry whose label did
    /// not print). Empty when it could not be written.
    QString RegistrarRejeicao();
    /// Whether the last rejected box's row, and the cancellation of a box whose
    /// label did not print, are written (not kept for the database, not refused).
    bool rejeicaoGravada() const { return m_rejeicaoGravada; }
    /// Records a set-up failure of the run with `vERRO`.
    void RegistrarErroConfiguracao(double linha);

    // The database out of reach (connection lost, file held by another process):
    // boxes are rejected and answered at once, their rows kept until it is back.
    /// Whether a box found the database unavailable and it has not answered since.
    bool bancoIndisponivel() const { return !m_quedaBanco.isEmpty(); }
    /// A box or a look-up found the database unavailable: the status line says so.
    void quedaDoBanco(const db::DatabaseUnavailable &falha);
    /// The outage in the status line.
    void mostrarQuedaBanco();
    /// While waiting for boxes in an outage: reconnects when the back-off allows.
    void verificarBanco();
    /// Rejected rows not yet written (kept while the database is unavailable).
    int rejeicoesPendentes() const { return m_janela.rejeicoesPendentes().tamanho(); }
    void GeraEtiquetaCaixa(int qtd, const QString &numeroCaixa);
    /// When a run starts: the line's network printer asked for its status and
    /// the label archive purged, on the labels' thread.
    void IniciarEtiquetas();
    /// The error label did not print (the window was told): the next box label
    /// that prints ends the outage.
    void erroNaoImpresso() { m_impressoraEmFalha = m_avisoAberto = true; }
    /// The last label on the line's printer did not print: the error label would
    /// only wait for the same printer again.
    bool impressoraEmFalha() const { return m_impressoraEmFalha; }

    // What the conveyor channels use while they wait for a box.
    db::Query &q(const char *nome);
    /// Sets Q_Aux to the pre-label's look-up (step 4 of the checks); `enviar` sends it ahead.
    void enviarPreEtiqueta(double preEtiqueta, bool enviar = true);
    /// Sets Q_Aux to the order item's state look-up; `enviar` sends it ahead.
    void enviarSituacaoItem(qlonglong idItem, bool enviar = true);
    /// Waits until `pronto` holds; false when the run is asked to stop first.
    /// `pronto` is tried again whenever a mailbox of the window gets a value.
    bool esperar(const std::function<bool()> &pronto);
    /// Wakes a wait of `esperar` (any thread), so that it sees a stop at once.
    void acordar() { m_campainha.tocar(); }
    bool parar() const { return m_parar(); }
    /// Looks the pre-label up by `coluna` and opens its line; sets vERRO when either is missing.
    void buscarPreEtiqueta(const QString &coluna, const QVariant &valor);

    QString vERRO;
    QString FRetorno;
    double vLinhaProducao = 0;

    // Fields of the box, as the thread keeps them.
    QString FCodigoProduto, FNumeroCaixa, FTemperatura, FTipoLinha, FPecas, FPeso, FPesoUN, FSequencialProduto;
    double Peso_Gravar = 0;
    QString Operacao, v_origem, Origem;
    QVariant codigo_almoxarifado;
    bool producao = false, reprocessa = false, reimpressao = false, reclassifica = false;
    QString numero_op;
    int generica = 0;
    double vIdProcesso = 0;
    QVariant idioma_padrao;
    QVariant parametro_lote, operacao_lote, numero_lote;
    double peso_minimo = 0, peso_maximo = 0;
    double peca_minima = 0, peca_maxima = 0;
    double pesopadraoMinimo = 0, pesopadraoMaximo = 0, vPesoPadraoReal = 0;
    QVariant tipo_movimento;
    /// Movement kinds: production (read at registration), reprocessing and reclassification.
    QString v_especieMovimento, v_especieReprocessamento, v_especieReclassificacao;
    QVariant data_producao, data_Validade, data_abate;
    QDateTime data_impressa, p_data;
    QVariant sexo;
    double p_tara = 0, peso_embalagem_externa = 0, tara_embalagem = 0, peso_embalagem_agregado = 0, taraAgregada = 0;
    int vUtilizaEmbalagemPlastica = 0;
    double p_pesoCarretilha = 0, p_pesoGancheira = 0;
    bool utilizaControlePC = false;
    bool layout_padrao = true;
    double vIdLoteEntrada = 0;
    QString vNumeroCaixa;       ///< box number of the box registered last
    QString vMotivoEtiqueta;    ///< why the box's label did not print; empty when it did or there was none
    QString vIdErroRegistrado;  ///< rejected row written inside the box's transaction
    QVariant empresaDaPreEtiqueta;
    /// The pre-label as the controller named it, before it is looked up (for the station log).
    QString preEtiquetaLida;
    std::shared_ptr<TEtiquetaConclusao> v_gera_etiqueta;
    /// The worker the box's labels run on (made at the first label), and its
    /// end on this thread, after the labels still queued.
    TrabalhadorEtiqueta &etiquetas();
    void encerrarEtiquetas();
    /// Queues `tarefa` on the same worker from any thread (a label printed
    /// again from the window goes between two boxes' labels, on the worker's
    /// printer connections); false once the run has ended its labels.
    bool executarEtiqueta(std::function<void()> tarefa);

    // Scale of a reader-and-scale station.
    TParametrizacaoPeriferico parametroPeriferico;
    TBalanca objBalanca;
    std::atomic<bool> pesagemAtiva{false};
    /// Weight of one scale string in kg as regional text; empty when not weighing.
    QString LeituraGenerica(const QString &vString);

private:
    /// What a registered box wrote besides its production row, so that a box
    /// cancelled for its label leaves books a re-feed of it can use.
    using EscritaCaixa = tervo::EscritaCaixa;
    using LinhaRejeicao = tervo::LinhaRejeicao;
    /// Cancels a box whose label did not print: its lot entry with the print
    /// failure's reason and, when that entry stood, its lot weight, its
    /// pre-label's lot data and the closing of its order item.
    void desfazerCaixa(const EscritaCaixa &caixa);
    /// SepararLote is about to put the box in lot `lote` with `sequencia`.
    void lembrarSeparacao(double lote, double sequencia, const QDateTime &dataLote);
    /// Holds the day's separation lots until the transaction ends (other stations wait).
    void bloquearLotesDoDia(const QDateTime &dataLote);
    LinhaRejeicao rejeicaoAtual() const;
    QString gravarRejeicao(const LinhaRejeicao &linha);
    void guardarRejeicao(const LinhaRejeicao &linha);
    /// The database answered again: the outage ends and the kept rows are written.
    void bancoDeVolta();
    /// `linhas` one transaction each; false when the database went away again
    /// (the rows not written are kept again).
    bool gravarPendentesUmAUm(QList<LinhaRejeicao> linhas);
    void mostrarStatus(const QString &texto);

    void erro(ErroEsteira codigo) { vERRO = textoErro(codigo); }
    /// Opens Q_LinhaProducao for vLinhaProducao; false when the line is not the user's active automatic line.
    bool abrirLinhaProducao();
    /// The next production-log id; from `enviada` when it was sent ahead
    /// (a query of consultaIdProducaoAutomatica).
    double proximoIdProducaoAutomatica(db::Query *enviada = nullptr);
    static db::Query consultaIdProducaoAutomatica();
    void CarregaOrdemProducao(const QString &codigo);
    void SelecionaOrdemProducao(const QString &codigo);
    void BuscaOrdemPrioritaria();
    void CalculaDatas();
    void CalculaTara();
    QDate dataDeProducaoDoDia();
    /// The server's time, read once per box: the box's dates are one moment.
    QDateTime agoraDaCaixa();
    void VerificaQuantidadeProduzida();
    double EscolheLayout();
    void falhaEtiqueta();
    /// The box's label did not print: the box is rejected and its lot entry cancelled.
    void etiquetaNaoImpressa(const QString &mensagem);
    void avisarEtiqueta(const QString &mensagem);

    std::mutex m_etiquetasMutex;  // guards m_etiquetas and m_etiquetasEncerradas (the window queues on it too)
    std::unique_ptr<TrabalhadorEtiqueta> m_etiquetas;  ///< made at the first label
    bool m_etiquetasEncerradas = false;
    EscritaCaixa m_escrita;        ///< the writes of the box being processed
    EscritaCaixa m_caixaSemEtiqueta;  ///< box to cancel with its rejection
    bool m_impressoraEmFalha = false;  ///< the last label did not print
    bool m_rejeicaoGravada = false;    ///< see rejeicaoGravada
    bool m_avisoAberto = true;         ///< the window may show an outage (a former run's too)

    JanelaProducao &m_janela;
    Consultas &m_consultas;
    std::function<bool()> m_parar;
    QString m_quedaBanco;  ///< cause of the outage; empty while the database answers
    bool m_conexaoPerdida = false;  ///< the outage is a lost connection, not a file held by another process
    QDeadlineTimer m_proximaVerificacao;
    QDateTime m_agora;  // the server's time of the box being processed; invalid until read
    std::optional<db::Query> m_relogio;  // its statement, sent ahead with the box's first look-ups
    Campainha m_campainha;  // rung by the window's mailboxes while esperar listens, and by acordar
};

} // namespace tervo
