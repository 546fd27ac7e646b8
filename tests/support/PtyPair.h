#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace tervo::test {

/// A serial line made of two linked pseudo-terminals (socat): the station
/// opens `estacao`, the test plays the device on `dispositivo`.
class PtyPair {
public:
    PtyPair(const QString &estacao, const QString &dispositivo);
    ~PtyPair();
    bool ok() const { return m_ok; }
    /// Writes raw bytes as the device.
    bool enviar(const QByteArray &dados);

private:
    std::unique_ptr<QProcess> m_socat;
    QString m_dispositivo;
    int m_fd = -1;  // the device side, kept open: closing it would end socat's line
    bool m_ok = false;
};

} // namespace tervo::test
