#pragma once

#include "ArquivoEtiquetas.h"
#include "TEtiqueta.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace tervo {

class TrabalhadorEtiqueta;

/// What a label run reports to whoever waits for it. Shared by the run and
/// the waiter, so it stays valid after the run's thread has released itself.
class TEtiquetaConclusao {
public:
    /// True once the run has ended, whichever way.
    bool FprocessoTerminado() const;
    /// Blocks until the run ends. On the UI thread it keeps processing events,
    /// since the run waits for calls it queues there.
    void Aguardar() const;
    /// As Aguardar, giving up after `ms`; returns whether the run ended.
    bool Aguardar(int ms) const;
    /// For an automated line: waits at most `ms`, then asks the run to stop
    /// (its printer output gives up at once) and waits a little for it to end.
    /// False when the run is still going: nothing it prints can start after that.
    bool AguardarComLimite(int ms);
    /// Asks the run to stop before its next label.
    void SolicitarParada() { m_parar = true; }
    bool ParadaSolicitada() const { return m_parar; }
    const std::atomic<bool> &sinalParada() const { return m_parar; }

    /// Outcome of the last label (the run's own copy of the record's flag);
    /// false for a label whose lot entry was cancelled, printed or not.
    bool retornoValidacaoTesteira() const;
    /// The last lot entry the run wrote (Null: none stood); after a
    /// cancellation, the id its reason is kept under.
    QVariant idLoteEntradaGerado() const;
    /// The first message of a run whose messages go to its caller (empty: none).
    QString mensagem() const;
    void registrarMensagem(const QString &texto);

    /// Called by the run, last of all.
    void Concluir(bool retorno, const QVariant &idLoteEntradaGerado);

private:
    mutable std::mutex m_mutex;  // guards the fields below
    mutable std::condition_variable m_cv;
    bool m_terminado = false;
    bool m_retorno = false;
    QVariant m_idLoteEntradaGerado;
    QString m_mensagem;
    std::atomic<bool> m_parar{false};
};

/// One label run: numbers, writes and prints `qtdEtiquetas` labels of a record.
/// Runs on its own thread and releases itself when done.
class TGeraEtiquetaTesteira : public QThread {
    Q_OBJECT
public:
    /// Starts a run on a copy of `etq`; the result tells when it has ended.
    /// With a worker, the run is queued on the worker's thread (and its
    /// printer connections) instead of a thread of its own.
    static std::shared_ptr<TEtiquetaConclusao> CriarEtq(const TEtiqueta &etq, bool etqInterna,
                                                        TrabalhadorEtiqueta *trabalhador = nullptr);

    /// The process-wide lock that direct (non-spooler) runs hold for their whole
    /// run, so two runs' printer output and database work never interleave.
    static std::mutex &TFixCriticalSection();

protected:
    void run() override;

private:
    TGeraEtiquetaTesteira(const TEtiqueta &etq, bool etqInterna, std::shared_ptr<TEtiquetaConclusao> conclusao);

    void Executar();
    bool GerarEtiqueta(bool secundaria);
    bool GerarEtiquetaLegada(double idLayout, const db::Query &layout);
    void GerarLoteEntrada();
    void CancelarImpressao(const QString &motivo);
    void ValidarEtiqueta();
    void falharValidacao(const QString &mensagem, int tamanhoFonte);
    void AtualizarLoteAbate();
    bool AtualizarPrateleira();
    void MostrarMensagem(const QString &texto, int tamanhoFonte, bool somErro);
    void atualizarTela();
    /// Writes the run's labels to the archive; a failure is logged, never the run's.
    void arquivar();

    bool validouEtq = true;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;  ///< the legacy label has a UTF-16 hex field: its text goes straight to the port
    bool abortar = false;  ///< an error ended the run (steps of the lot entry)
    bool cancelada = false;  ///< the current label was cancelled; a second request does nothing
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    std::shared_ptr<TEtiquetaConclusao> m_conclusao;
    std::vector<EtiquetaArquivada> m_arquivo;  ///< the labels sent, archived when the run ends
    bool m_naTrabalhadora = false;  ///< run on a label worker's thread
};

} // namespace tervo
