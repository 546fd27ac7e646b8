#pragma once

#include <QList>
#include <QString>

#include <mutex>

namespace tervo {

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

private:
    mutable std::mutex m_mutex;  // guards m_value and m_queue
    struct Queued {
        QString message;
        quint64 origin;
    };
    QString m_value;
    QList<Queued> m_queue;
};

} // namespace tervo
