#pragma once

#include "JanelaProducao.h"

#include <QDateTime>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <memory>

namespace tervo {

namespace db {
class Query;
}
class CanalEsteira;
class CicloCaixa;

/// The reading thread: runs the box cycle of one run of the station. Built
/// on the UI thread (which opens its devices), it releases itself when it ends.
class TThreadLeitura : public QThread {
    Q_OBJECT
public:
    /// Constructs the thread suspended: copies the window's queries and opens
    /// the line's conveyor channel. Throws AbortarInicio when the start is refused.
    explicit TThreadLeitura(JanelaProducao &janela);
    ~TThreadLeitura() override;

    /// Thrown by the construction when the run must not start (silently).
    struct AbortarInicio {};

    // Members the window writes before starting (UI thread, thread not yet running).
    QVariant utiliza_rendimento;
    double idioma = 0;

    // Members the window reads.
    QString vEsteira;
    bool iniciada() const { return m_iniciada; }
    bool terminada() const { return isInterruptionRequested(); }

    void Iniciar();
    /// Asks the thread to end (any thread); a wait for a box ends at once.
    void Terminar();
    /// The operator's stop (UI thread): tells the controller, closes the
    /// channel and asks the thread to end.
    void Parar();
    /// Closes the channel's devices or connection (UI thread).
    void DesconectarThread();
    void LimpaDadosCaixa();

    /// Queues `tarefa` on this run's label worker (UI thread), between two
    /// boxes' labels; false once the run has ended its labels.
    bool executarEtiqueta(std::function<void()> tarefa);

    /// Set when the thread's Execute ended on an error that escaped the cycle.
    QString erroFinal() const;

protected:
    void run() override;

private:
    void CriaConsultas();
    void Execute();
    void Aguardando();
    void Sincronizar();
    void ExecutaBotaoAtualizar();

    JanelaProducao &m_janela;
    std::map<QString, std::unique_ptr<db::Query>> m_consultas;
    std::unique_ptr<CicloCaixa> m_ciclo;
    std::unique_ptr<CanalEsteira> m_canal;
    std::atomic<bool> m_iniciada{false};
    mutable std::mutex m_erroMutex;  // guards m_erroFinal
    QString m_erroFinal;
    double linhaSelecionada = 0;
};

} // namespace tervo
