#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace tervo {

/// One long-lived thread that runs a station's label runs one after another,
/// keeping each network printer's connection open between labels and closing
/// it after a few idle seconds. A line's labels never run side by side anyway
/// (direct printing holds one process-wide lock per run), so one thread loses
/// nothing and saves a thread and a connection per box.
class TrabalhadorEtiqueta {
public:
    TrabalhadorEtiqueta();
    /// Runs what is still queued, then ends the thread.
    ~TrabalhadorEtiqueta();
    TrabalhadorEtiqueta(const TrabalhadorEtiqueta &) = delete;
    TrabalhadorEtiqueta &operator=(const TrabalhadorEtiqueta &) = delete;

    /// Queues `tarefa` for the worker's thread. It must not throw.
    void executar(std::function<void()> tarefa);

    /// How long a kept printer connection stays open without a label:
    /// `TERVO_IMPRESSORA_OCIOSA_SEGUNDOS`, 10 s unless set.
    static int ociosaMs();

private:
    void laco();

    std::mutex m_mutex;  // guards m_fila and m_fim
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_fila;
    bool m_fim = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tervo
