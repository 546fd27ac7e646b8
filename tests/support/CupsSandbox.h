#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tervo::test {

/// A private cupsd on loopback with one raw queue, "zebra", the server's
/// default, that sends its jobs to `deviceUri` (a socket:// sink). Clients in
/// this process reach it through CUPS_SERVER. Needs root and the cups package.
class CupsSandbox {
public:
    explicit CupsSandbox(const QString &deviceUri);
    ~CupsSandbox();
    /// Empty when the sandbox is up; otherwise why it is not.
    const QString &error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QByteArray m_previousServer;
    QString m_error;
};

} // namespace tervo::test
