#pragma once

#include <QProcess>
#include <QStringList>

#include <memory>

namespace tervo::test {

/// The Asuan PLC simulator of tools/ (an OPC UA server on node) on a loopback
/// port, fed boxes through its standard input.
class SimuladorAsuan {
public:
    /// Why the simulator cannot run here (no node on the PATH); empty when it can.
    static QString indisponivel();

    ~SimuladorAsuan() { parar(); }
    /// Starts it and waits until it listens; false with the reason in `erro`.
    bool iniciar(quint16 porta, QString *erro, const QStringList &extra = {});
    void parar();
    bool rodando() const { return m_processo && m_processo->state() == QProcess::Running; }
    /// Queues a box (32 characters) to offer to the station.
    void enviar(const QString &caixa);
    /// The next box offered holds `valor` in its read tag `slot`, not its character's code.
    void cru(int slot, int valor);
    /// Drops every box, resets the handshake tags and forgets the lines printed; waits until done.
    bool limpar();
    /// Lines printed so far that contain `trecho`.
    int contar(const QString &trecho) const;
    const QStringList &saida() const { return m_linhas; }
    QString url() const { return QStringLiteral("opc.tcp://127.0.0.1:%1").arg(m_porta); }
    quint16 porta() const { return m_porta; }

private:
    void lerSaida();
    std::unique_ptr<QProcess> m_processo;
    QStringList m_linhas;
    QByteArray m_resto;
    quint16 m_porta = 0;
};

} // namespace tervo::test
