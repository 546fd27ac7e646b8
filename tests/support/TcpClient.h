#pragma once

#include <QByteArray>

#include <functional>
#include <string>

namespace tervo::test {

/// A conveyor controller's side of a TCP link: plain blocking socket, so it
/// can run on any thread while the test's UI thread serves the station.
class TcpClient {
public:
    /// Connects to 127.0.0.1:port, retrying for up to `ms`, from the
    /// loopback address `from` when given (a second host on one machine).
    TcpClient(quint16 port, int ms = 5000, const char *from = nullptr);
    ~TcpClient();
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;
    bool connected() const { return m_fd >= 0; }
    bool send(const QByteArray &data);
    /// Reads what arrives within `ms` (stops early after `expected` bytes).
    QByteArray receive(int ms, int expected = 1 << 20);
    /// Whether a read found the connection closed by the station.
    bool closed() const { return m_closed; }

private:
    int m_fd = -1;
    bool m_closed = false;
};

/// Runs the UI thread's events until `done` or `ms` pass.
bool pumpUntil(const std::function<bool()> &done, int ms = 15000);

} // namespace tervo::test
