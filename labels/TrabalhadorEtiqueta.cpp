/*
 * Runs queued tasks one at a time on one named thread. executar and executarAosPoucos append to a
 * deque guarded by a mutex; laco takes tasks off the front and runs each one without holding the
 * lock. The destructor sets fim and waits for the thread to finish. Fila is held by shared_ptr in
 * both the object and the thread's lambda, so a thread left running past the destructor still has
 * its queue.
 */
#include "TrabalhadorEtiqueta.h"

#include "ConexoesImpressora.h"

#include <QCoreApplication>
#include <QThread>

namespace tervo {

TrabalhadorEtiqueta::TrabalhadorEtiqueta()
    : m_fila(std::make_shared<Fila>()), m_thread(QThread::create([fila = m_fila] { laco(*fila); }))
{
    m_thread->setObjectName(QStringLiteral("etiquetas"));
    m_thread->start();
}

TrabalhadorEtiqueta::~TrabalhadorEtiqueta()
{
    {
        std::lock_guard lock(m_fila->mutex);
        m_fila->fim = true;
    }
    m_fila->cv.notify_all();
    // wait gives up after kLimiteFimMs. The thread keeps running and is released rather than
    // destroyed.
    if (m_thread->wait(kLimiteFimMs))
        return;
    // Still held: the thread owns its queue and is released by the UI thread's loop when it ends.
    QThread *thread = m_thread.release();
    // Moving the thread lets the UI thread's loop run its deleteLater. If it finished before the
    // connect, the finished signal was already missed, so it is deleted directly.
    if (QCoreApplication *app = QCoreApplication::instance())
        thread->moveToThread(app->thread());
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

void TrabalhadorEtiqueta::executar(std::function<void()> tarefa)
{
    {
        std::lock_guard lock(m_fila->mutex);
        m_fila->tarefas.push_back(std::move(tarefa));
    }
    m_fila->cv.notify_all();
}

namespace {

/// One step of `executarAosPoucos`, queuing itself again while there is more.
template <class Fila>
struct Passo {
    std::function<bool()> passo;
    std::weak_ptr<Fila> fila;

    void operator()() const
    {
        // A false return ends the repetition. Re-queuing a copy puts the step behind any task
        // queued while it ran.
        if (!passo())
            return;
        // Holding the queue weakly keeps a queued step from owning the very queue it sits in.
        const std::shared_ptr<Fila> f = fila.lock();
        if (!f)
            return;
        {
            std::lock_guard lock(f->mutex);
            // Once fim is set the step stops repeating, though tasks already queued still run.
            if (f->fim)
                return;
            f->tarefas.push_back(*this);
        }
        f->cv.notify_all();
    }
};

} // namespace

void TrabalhadorEtiqueta::executarAosPoucos(std::function<bool()> passo)
{
    executar(Passo<Fila>{std::move(passo), m_fila});
}

int TrabalhadorEtiqueta::ociosaMs()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("TERVO_IMPRESSORA_OCIOSA_SEGUNDOS", &ok);
    // Unset, unreadable or negative values give 10000 ms. For example, 3 gives 3000 and 0 gives 0.
    return ok && s >= 0 ? s * 1000 : 10000;
}

void TrabalhadorEtiqueta::laco(Fila &fila)
{
    // The sockets are this thread's: made, used and closed here.
    ConexoesImpressora conexoes;
    const std::chrono::milliseconds ociosa(ociosaMs());
    conexoes.definirOcioso(ociosa);
    std::unique_lock lock(fila.mutex);
    for (;;) {
        if (fila.tarefas.empty()) {
            // fim ends the loop only once the queue is empty, so every queued task still runs.
            if (fila.fim)
                return;
            const auto pronta = [&] { return fila.fim || !fila.tarefas.empty(); };
            // With no connection open there is no deadline, so it sleeps until work arrives or fim
            // is set. With connections open, `ociosa` without work closes the idle ones outside
            // the lock.
            if (conexoes.abertas() == 0) {
                fila.cv.wait(lock, pronta);
            } else if (!fila.cv.wait_for(lock, ociosa, pronta)) {
                lock.unlock();
                conexoes.fecharOciosas(ociosa);
                lock.lock();
            }
            continue;
        }
        std::function<void()> tarefa = std::move(fila.tarefas.front());
        fila.tarefas.pop_front();
        lock.unlock();
        tarefa();
        lock.lock();
    }
}

} // namespace tervo
