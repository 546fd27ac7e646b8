#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tervo::test {

/// A label printer's raw port on loopback: accepts connections one after the
/// other and keeps what each one sent. Runs on its own thread.
class TcpSink {
public:
    enum class Leitura {
        Normal,
        Nunca,  ///< a jammed printer: accepts connections and never reads them
        Lenta,  ///< a slow printer: reads about 400 KB a second
    };
    explicit TcpSink(quint16 port = 0, Leitura leitura = Leitura::Normal);
    ~TcpSink();
    TcpSink(const TcpSink &) = delete;
    TcpSink &operator=(const TcpSink &) = delete;

    quint16 port() const { return m_port; }
    QString url() const;
    /// The data of each finished connection, in order of arrival.
    QList<QByteArray> received() const;
    /// Waits until `count` connections have finished (or `ms` pass).
    bool waitFor(int count, int ms = 10000) const;

private:
    void serve();
    int m_listen = -1;
    quint16 m_port = 0;
    Leitura m_leitura = Leitura::Normal;
    std::vector<int> m_parados;  // connections a jammed printer holds (its thread's only)
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;  // guards m_received
    QList<QByteArray> m_received;
    std::thread m_thread;
};

/// A loopback port nothing listens on.
quint16 closedPort();
/// The same below 32768, for settings kept in 16 signed bits.
quint16 closedPortBelow32768();

} // namespace tervo::test
