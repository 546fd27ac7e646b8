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
/// it after a few idle seconds. The reading thread waits for each box's label
/// before it reads the next box, so one thread loses nothing and saves a
/// thread and a connection per box.
class TrabalhadorEtiqueta {
public:
    TrabalhadorEtiqueta();
    /// Runs what is still queued, then ends the thread. A run held longer than
    /// `kLimiteFimMs` (database work cannot be cut short) is left to end on its
    /// own, as a run on a thread of its own would be, so a stopping station
    /// never hangs on it.
    ~TrabalhadorEtiqueta();
    TrabalhadorEtiqueta(const TrabalhadorEtiqueta &) = delete;
    TrabalhadorEtiqueta &operator=(const TrabalhadorEtiqueta &) = delete;

    /// Queues `tarefa` for the worker's thread. It must not throw.
    void executar(std::function<void()> tarefa);
    /// Queues `passo`, and again behind whatever was queued meanwhile as long as
    /// it returns true and the worker is not ending: long work done a little at a
    /// time between labels. It must not throw.
    void executarAosPoucos(std::function<bool()> passo);

    /// How long a kept printer connection stays open without a label:
    /// `TERVO_IMPRESSORA_OCIOSA_SEGUNDOS`, 10 s unless set.
    static int ociosaMs();
    static constexpr int kLimiteFimMs = 10000;

private:
    struct Fila {
        std::mutex mutex;  // guards tarefas and fim
        std::condition_variable cv;
        std::deque<std::function<void()>> tarefas;
        bool fim = false;
    };
    static void laco(Fila &fila);

    std::shared_ptr<Fila> m_fila;  // shared with the thread, which may outlive this
    std::unique_ptr<QThread> m_thread;
};

} // namespace tervo
