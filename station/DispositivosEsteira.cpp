// The conveyor's sockets: the Torfresma server and the Aplipack client.
#include "U_ProducaoAutomatizada.h"

#include "Cp1252.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QMessageBox>

namespace tervo {

namespace {

/// Whether a peer may act as the line's controller: the configured host, and
/// loopback when the configured host is loopback itself. No host configured
/// leaves the port open to any peer, as plants without the setting expect.
bool pareAutorizado(const QHostAddress &pare, const QString &hostPermitido)
{
    if (hostPermitido.trimmed().isEmpty())
        return true;
    const QHostAddress permitido(hostPermitido.trimmed());
    if (permitido.isNull())  // a host name: compare with what the peer says it is
        return pare.toString() == hostPermitido.trimmed();
    if (pare.isEqual(permitido, QHostAddress::TolerantConversion))
        return true;
    return permitido.isLoopback() && pare.isLoopback();
}

} // namespace

QString TF_ProducaoAutomatizada::abrirServidorEsteira(quint16 porta, const QString &hostPermitido, const void *dono)
{
    m_donoDispositivos = dono;
    fecharServidorEsteira();
    m_hostEsteira = hostPermitido;
    if (!ssServerAutomatizacao.listen(QHostAddress::Any, porta))
        return ssServerAutomatizacao.errorString();
    return {};
}

void TF_ProducaoAutomatizada::ssServerAutomatizacaoAccept()
{
    while (QTcpSocket *cliente = ssServerAutomatizacao.nextPendingConnection()) {
        if (!pareAutorizado(cliente->peerAddress(), m_hostEsteira)) {
            Monitoragem(QStringLiteral("Conexão recusada de ") + cliente->peerAddress().toString()
                        + QStringLiteral(": não é o controlador da linha (") + m_hostEsteira + u')');
            cliente->abort();
            cliente->deleteLater();
            continue;
        }
        cliente->setParent(this);
        m_clientesEsteira.append(cliente);
        connect(cliente, &QTcpSocket::readyRead, this, [this, cliente] { ssServerAutomatizacaoClientRead(cliente); });
        connect(cliente, &QTcpSocket::disconnected, this, [this, cliente] {
            m_clientesEsteira.removeAll(cliente);
            m_divisores.remove(cliente);
            cliente->deleteLater();
        });
    }
}

void TF_ProducaoAutomatizada::ssServerAutomatizacaoClientRead(QTcpSocket *cliente)
{
    DivisorTorfresma &divisor = m_divisores[cliente];
    for (const QString &mensagem : divisor.alimentar(cliente->readAll())) {
        // Line ends between box strings are not part of the next one.
        if (!m_serverAutomatizacao.push(mensagem.trimmed()))
            Monitoragem(QStringLiteral("Torfresma: fila cheia, mensagem mais antiga descartada"));
    }
    if (divisor.descartou())
        Monitoragem(QStringLiteral("Torfresma: dados sem fim de caixa descartados"));
}

bool TF_ProducaoAutomatizada::enviarRespostaEsteira(const QByteArray &resposta)
{
    for (const QPointer<QTcpSocket> &c : std::as_const(m_clientesEsteira)) {
        if (c && c->state() == QAbstractSocket::ConnectedState) {
            const bool ok = c->write(resposta) == resposta.size();
            c->flush();
            return ok;
        }
    }
    return false;
}

QString TF_ProducaoAutomatizada::conectarClienteEsteira(const QString &host, quint16 porta, const void *dono)
{
    m_donoDispositivos = dono;
    ssClientAutomatizacao.abort();
    if (host.trimmed().isEmpty() || porta == 0)
        return QStringLiteral("host ou porta da esteira não parametrizados");
    ssClientAutomatizacao.connectToHost(host.trimmed(), porta);
    return {};
}

bool TF_ProducaoAutomatizada::clienteEsteiraConectado() const
{
    return ssClientAutomatizacao.state() == QAbstractSocket::ConnectedState;
}

void TF_ProducaoAutomatizada::ssClientAutomatizacaoRead()
{
    QByteArray dados = ssClientAutomatizacao.readAll();
    if (dados.size() > 4096)
        dados = dados.right(4096);  // a peer that floods keeps only the latest text
    m_clientAutomatizacao.set(fromCp1252(dados).trimmed());
}

void TF_ProducaoAutomatizada::lerPorta(QSerialPort &porta, DivisorPacotes &pacotes, Mailbox &caixa)
{
    for (const QString &p : pacotes.alimentar(fromCp1252(porta.readAll())))
        caixa.set(p.trimmed());
}

void TF_ProducaoAutomatizada::falhaPorta(QSerialPort &porta, QSerialPort::SerialPortError erro)
{
    // A device that went away reports read errors in a tight loop while the
    // port still looks open: close it, say so once, let the next start reopen it.
    if (erro != QSerialPort::ReadError && erro != QSerialPort::ResourceError)
        return;
    const QString nome = porta.portName();
    porta.close();
    edtprogresso->setText(QStringLiteral("Porta de Comunicação \"") + nome + QStringLiteral("\" desconectada."));
    Monitoragem(QStringLiteral("Porta desconectada: ") + nome);
}

void TF_ProducaoAutomatizada::avisar(const QString &mensagem)
{
    QMessageBox::warning(this, QStringLiteral(".:: Advertência ::."), mensagem);
}

void TF_ProducaoAutomatizada::fecharDispositivos(const void *dono)
{
    if (dono && dono != m_donoDispositivos)
        return;  // a run replaced by a newer one leaves the newer run's devices alone
    FecharDispositivo(m_comPortLeitorDispositivo);
    FecharDispositivo(m_comPortBalancaDispositivo);
    FecharDispositivo(m_ssClientBalanca);
    ssClientAutomatizacao.abort();
    fecharServidorEsteira();
}

void TF_ProducaoAutomatizada::fecharServidorEsteira()
{
    for (const QPointer<QTcpSocket> &c : std::as_const(m_clientesEsteira))
        if (c)
            c->abort();
    m_clientesEsteira.clear();
    m_divisores.clear();
    ssServerAutomatizacao.close();
}

} // namespace tervo
