#pragma once

namespace tervo {

/// Bytes sent on a connection that the peer's TCP has not acknowledged yet;
/// -1 when the connection can no longer carry them (reset, failed, closed on
/// our side). What a printer acknowledged reached it; what is only in our
/// send buffer did not, whatever the write calls said.
int naoConfirmados(int fd);

/// Bytes still in our send queue, not yet sent at all; -1 when unknown.
int naoEnviados(int fd);

} // namespace tervo
