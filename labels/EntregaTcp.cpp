#include "EntregaTcp.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace tervo {

int naoConfirmados(int fd)
{
    tcp_info info{};
    socklen_t tamanho = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &tamanho) != 0)
        return -1;
    // A reset empties the send queue: that is no acknowledgement. A peer that
    // closed its side after reading (CLOSE_WAIT) still acknowledges.
    if (info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT)
        return -1;
    int pendentes = 0;
    return ::ioctl(fd, SIOCOUTQ, &pendentes) == 0 ? pendentes : -1;
}

int naoEnviados(int fd)
{
    int pendentes = 0;
    return ::ioctl(fd, SIOCOUTQNSD, &pendentes) == 0 ? pendentes : -1;
}

} // namespace tervo
