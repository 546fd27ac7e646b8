#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tervo::test {

/// A label printer's raw port on loopback: serves its connections side by
/// side and keeps each label they send (a ZPL format up to its "^XZ" and the
/// line ends after it), and whatever else a connection sent before it closed.
/// A station keeps its connection open between labels, so labels, not
/// connections, are what it counts. Text that is not ZPL is kept per
/// connection, once it closes; a ZPL text of several formats counts as
/// several labels. Runs on its own thread.
class TcpSink {
public:
    enum class Leitura {
        Normal,
        Nunca,  ///< a jammed printer: accepts connections and never reads them
        Lenta,  ///< a slow printer: reads about 400 KB a second
        Retida, ///< a printer that reads nothing until liberar(), and again after reter()
    };
    explicit TcpSink(quint16 port = 0, Leitura leitura = Leitura::Normal);
    ~TcpSink();
    TcpSink(const TcpSink &) = delete;
    TcpSink &operator=(const TcpSink &) = delete;

    quint16 port() const { return m_port; }
    QString url() const;
    /// Each label, in order of arrival.
    QList<QByteArray> received() const;
    /// Waits until `count` labels have arrived (or `ms` pass).
    bool waitFor(int count, int ms = 10000) const;
    /// Closes every open connection from the printer's side, as a printer that
    /// drops idle connections or restarts does.
    void dropConnections();
    /// Waits until `count` connections have been accepted and all have closed.
    bool waitForClosed(int count, int ms = 10000) const;
    /// A held printer (Leitura::Retida) reads what it was sent, and what comes.
    void liberar() { m_retida = false; }
    /// ... and stops reading again.
    void reter() { m_retida = true; }
    /// What the printer answers to its host status request (~HS) sent between
    /// labels, which it never counts as a label (one inside a label stays part
    /// of it): by default a ready printer; `responde` false is a printer that ignores it.
    struct Status {
        bool responde = true;
        bool semPapel = false, pausada = false, bufferCheio = false, cabecaAberta = false, semRibbon = false;
    };
    void definirStatus(const Status &status);
    /// How many times it was asked.
    int pedidosStatus() const { return m_pedidosStatus; }
    /// Connections accepted so far, and those still open.
    int connections() const { return m_aceitas; }
    int openConnections() const { return m_abertas; }

private:
    void serve();
    int m_listen = -1;
    quint16 m_port = 0;
    Leitura m_leitura = Leitura::Normal;
    void guardar(QByteArray &pendente, bool fim);
    std::vector<int> m_parados;  // connections a jammed printer holds (its thread's only)
    std::atomic<bool> m_stop{false}, m_drop{false}, m_retida{false};
    std::atomic<int> m_aceitas{0}, m_abertas{0};
    /// Takes the status requests out of `pendente` and answers them on `fd`.
    void atenderStatus(int fd, QByteArray &pendente);
    mutable std::mutex m_mutex;  // guards m_received and m_status
    QList<QByteArray> m_received;
    Status m_status;
    std::atomic<int> m_pedidosStatus{0};
    std::thread m_thread;
};

/// A loopback port nothing listens on.
quint16 closedPort();
/// The same below 32768, for settings kept in 16 signed bits.
quint16 closedPortBelow32768();

} // namespace tervo::test
