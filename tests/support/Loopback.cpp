/*
 * Small POSIX helpers for tests. They build an IPv4 loopback address, open a listening TCP socket
 * on it and report the port actually bound, and poll a condition until it holds or time runs out.
 */
#include "Loopback.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace tervo::test {

sockaddr_in enderecoLoopback(quint16 port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Port 0 lets the kernel choose a port. getsockname then fills obtida with the real port, and the
// listening descriptor is returned with a backlog of 16.
int escutarLoopback(quint16 port, quint16 &obtida, int bufferRecepcao)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int sim = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    // A value of zero or less leaves the system's receive buffer unchanged.
    if (bufferRecepcao > 0)  // accepted sockets inherit it
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bufferRecepcao, sizeof bufferRecepcao);
    sockaddr_in addr = enderecoLoopback(port);
    ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(s, 16);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
    obtida = ntohs(addr.sin_port);
    return s;
}

// The condition is checked every 5 ms and once more after the deadline, so pronto runs at least
// twice even when ms is zero.
bool esperarAte(const std::function<bool()> &pronto, int ms)
{
    const auto ate = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pronto() && std::chrono::steady_clock::now() < ate)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pronto();
}

} // namespace tervo::test
