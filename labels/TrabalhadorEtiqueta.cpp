#include "TrabalhadorEtiqueta.h"

#include "ConexoesImpressora.h"

#include <QThread>

namespace tervo {

TrabalhadorEtiqueta::TrabalhadorEtiqueta() : m_thread(QThread::create([this] { laco(); }))
{
    m_thread->setObjectName(QStringLiteral("etiquetas"));
    m_thread->start();
}

TrabalhadorEtiqueta::~TrabalhadorEtiqueta()
{
    {
        std::lock_guard lock(m_mutex);
        m_fim = true;
    }
    m_cv.notify_all();
    m_thread->wait();
}

void TrabalhadorEtiqueta::executar(std::function<void()> tarefa)
{
    {
        std::lock_guard lock(m_mutex);
        m_fila.push_back(std::move(tarefa));
    }
    m_cv.notify_all();
}

int TrabalhadorEtiqueta::ociosaMs()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("TERVO_IMPRESSORA_OCIOSA_SEGUNDOS", &ok);
    return ok && s >= 0 ? s * 1000 : 10000;
}

void TrabalhadorEtiqueta::laco()
{
    // The sockets are this thread's: made, used and closed here.
    ConexoesImpressora conexoes;
    const std::chrono::milliseconds ociosa(ociosaMs());
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_fila.empty()) {
            if (m_fim)
                return;
            if (conexoes.abertas() == 0) {
                m_cv.wait(lock, [&] { return m_fim || !m_fila.empty(); });
            } else if (!m_cv.wait_for(lock, ociosa, [&] { return m_fim || !m_fila.empty(); })) {
                lock.unlock();
                conexoes.fecharOciosas(ociosa);
                lock.lock();
            }
            continue;
        }
        std::function<void()> tarefa = std::move(m_fila.front());
        m_fila.pop_front();
        lock.unlock();
        tarefa();
        lock.lock();
    }
}

} // namespace tervo
