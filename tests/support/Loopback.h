#pragma once

#include <QtGlobal>

#include <functional>

#include <netinet/in.h>

namespace tervo::test {

/// The loopback address on `port` (0: any free one).
sockaddr_in enderecoLoopback(quint16 port);
/// A listening socket on a loopback port (0: any); `obtida` gets the port.
/// With `bufferRecepcao`, the connections it accepts take in at most about that much.
int escutarLoopback(quint16 port, quint16 &obtida, int bufferRecepcao = 0);
/// Polls `pronto` off any event loop until it holds or `ms` pass; its last answer.
bool esperarAte(const std::function<bool()> &pronto, int ms);

} // namespace tervo::test
