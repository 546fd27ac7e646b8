#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <thread>

namespace tervo::test {

/// A loopback TCP proxy in front of a server (a PostgreSQL server, say), on
/// its own thread. Armed with a text, it forwards the next client message that
/// holds it, waits for the server's answer, and then cuts both sides without
/// passing the answer on: the client's request was carried out and the
/// client never hears of it, as when a network drops at the wrong moment.
class TcpProxy {
public:
    explicit TcpProxy(quint16 serverPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    quint16 port() const { return m_port; }
    /// `thenRefuse`: the server stays out of reach after the cut (see refuse).
    void cutAfter(const QByteArray &text, bool thenRefuse = false)
    {
        m_armed = text;
        m_refuseAfterCut = thenRefuse;
        m_arm = true;
    }
    /// Cuts every open connection without a word to either side, as a network
    /// or a server restart does to an idle session; new ones go through.
    /// False when the cut did not happen in time.
    bool cutAll();
    /// While set, the server is out of reach: open connections are cut and
    /// new ones closed at once.
    void refuse(bool on) { m_refuse = on; }
    /// Holds every byte this long in each direction before passing it on, as
    /// a network between a station and its server does (0: none). Not with
    /// an armed cut, which it passes over; bytes held when a peer closes are dropped.
    void setLatency(std::chrono::microseconds oneWay) { m_latencyUs = oneWay.count(); }
    /// Whether an armed cut has happened.
    bool cut() const { return m_cut; }

private:
    void serve();
    quint16 m_serverPort;
    int m_listen = -1;
    quint16 m_port = 0;
    QByteArray m_armed;  // written before m_arm is set, read after
    std::atomic<bool> m_arm{false}, m_cut{false}, m_stop{false}, m_refuse{false}, m_cutAll{false},
        m_refuseAfterCut{false};
    std::atomic<qint64> m_latencyUs{0};
    std::thread m_thread;
};

} // namespace tervo::test
