#pragma once

#include "DbFixture.h"

#include <QDir>
#include <QProcess>

namespace tervo::test {

/// The demo plant run by the real host program, started unattended on a line.
class HostEstacaoTest : public DemoDbTest {
protected:
    /// Starts `tervo-host` on this test's database, its window offscreen, its run started.
    void iniciarHost(QProcess &host, int linha = 1)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        const QString db = GetParam() == Backend::Sqlite ? QStringLiteral("sqlite:") + url() : url();
        host.start(bin("tervo-host"), {QStringLiteral("--db"), db, QStringLiteral("--station"), QStringLiteral("ESTACAO01"),
                                       QStringLiteral("--line"), QString::number(linha), QStringLiteral("--autostart"),
                                       QStringLiteral("--modeless")});
        ASSERT_TRUE(host.waitForStarted(5000));
    }
    static QString bin(const char *nome) { return QDir(QStringLiteral(TERVO_BIN_DIR)).filePath(QLatin1String(nome)); }
};

} // namespace tervo::test
