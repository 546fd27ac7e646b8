#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace tervo {

/// Wakes a thread that waits for any of several mailboxes, or for a stop:
/// each ring counts, so one that comes between a look and the wait is not lost.
class Campainha {
public:
    void tocar()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_toques;
        }
        m_cv.notify_all();
    }
    /// How often it rang so far; what a waiter saw before it looked.
    quint64 toques() const
    {
        std::lock_guard lock(m_mutex);
        return m_toques;
    }
    /// Waits until it rings after `visto` (a value of toques()) or until `ate`.
    void esperar(quint64 visto, std::chrono::steady_clock::time_point ate) const
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_until(lock, ate, [&] { return m_toques != visto; });
    }

private:
    mutable std::mutex m_mutex;  // guards m_toques
    mutable std::condition_variable m_cv;
    quint64 m_toques = 0;
};

/// A text exchanged between the UI thread (device and socket events) and the
/// reading thread. Every read and write takes the lock, so each side sees a
/// whole value. It holds the latest value and, for channels where every
/// message counts, a bounded queue of messages not yet taken, each with the
/// channel's tag of where it came from (a connection, for the answer).
class Mailbox {
public:
    static constexpr int kMaxQueued = 256;

    void set(const QString &value)
    {
        std::lock_guard lock(m_mutex);
        m_value = value;
        tocar();
    }
    QString value() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    /// Queues a message and makes it the latest value. Returns false when the
    /// queue was full and the oldest message was dropped.
    bool push(const QString &message, quint64 origin = 0)
    {
        std::lock_guard lock(m_mutex);
        m_value = message;
        m_queue.append({message, origin});
        tocar();
        if (m_queue.size() > kMaxQueued) {
            m_queue.removeFirst();
            return false;
        }
        return true;
    }
    /// Takes the oldest queued message; empty when there is none.
    QString take(quint64 *origin = nullptr)
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.isEmpty())
            return {};
        const Queued q = m_queue.takeFirst();
        if (origin)
            *origin = q.origin;
        return q.message;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_value.clear();
        m_queue.clear();
    }

    /// Rings `campainha` at every new value until `calar` is called with it.
    void ouvir(Campainha *campainha)
    {
        std::lock_guard lock(m_mutex);
        m_ouvintes.push_back(campainha);
    }
    void calar(Campainha *campainha)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_ouvintes, campainha);
    }

private:
    void tocar()
    {
        for (Campainha *c : m_ouvintes)
            c->tocar();
    }

    mutable std::mutex m_mutex;  // guards m_value, m_queue and m_ouvintes
    struct Queued {
        QString message;
        quint64 origin;
    };
    QString m_value;
    QList<Queued> m_queue;
    std::vector<Campainha *> m_ouvintes;
};

/// A doorbell listening to mailboxes for as long as this scope lasts.
class Escuta {
public:
    Escuta(Campainha &campainha, std::initializer_list<Mailbox *> caixas) : m_campainha(campainha), m_caixas(caixas)
    {
        for (Mailbox *m : m_caixas)
            m->ouvir(&m_campainha);
    }
    ~Escuta()
    {
        for (Mailbox *m : m_caixas)
            m->calar(&m_campainha);
    }
    Escuta(const Escuta &) = delete;
    Escuta &operator=(const Escuta &) = delete;

private:
    Campainha &m_campainha;
    std::vector<Mailbox *> m_caixas;
};

} // namespace tervo
