/*
 * Runs a private cupsd out of a temporary directory, only for a root process with /usr/sbin/cupsd
 * installed. It writes both config files, starts the daemon in the foreground on a loopback port,
 * polls until it answers, then adds the raw queue "zebra" and makes it the default. CUPS_SERVER is
 * switched to this server only after every step succeeds. Any failure stores a reason in m_error
 * and returns at once. The destructor puts CUPS_SERVER back and stops the daemon.
 */
#include "CupsSandbox.h"

#include "TcpSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace tervo::test {

namespace {
// Opening with WriteOnly truncates, so each call replaces the whole file with the UTF-8 text.
void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}
} // namespace

CupsSandbox::CupsSandbox(const QString &deviceUri)
{
    // This is checked before anything is created, so on failure m_cupsd stays null and the
    // destructor only touches the environment.
    if (geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd"))) {
        m_error = QStringLiteral("cupsd needs root and the cups package");
        return;
    }
    const QString root = m_dir.path();
    // These are the directories that cups-files.conf below points StateDir, CacheDir, RequestRoot
    // and TempDir at.
    for (const char *sub : {"state", "cache", "spool", "tmp", "ppd"})
        QDir(root).mkpath(QLatin1String(sub));
    // Mode 0755 lets processes running as lp, the User set in cups-files.conf, enter the tree that
    // root owns.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    const quint16 port = closedPort();
    // cupsd.conf allows every location and every operation with no authentication, so the lpadmin
    // calls below need no credentials.
    writeFile(root + QStringLiteral("/cupsd.conf"),
              QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nDefaultAuthType None\nWebInterface No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n")
                  .arg(port));
    // All state, spool and logs stay under the temporary root, while data and filters come from
    // the installed package.
    writeFile(root + QStringLiteral("/cups-files.conf"),
              QStringLiteral("ServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                             "ErrorLog %1/error_log\nAccessLog %1/access_log\nPageLog %1/page_log\n"
                             "DataDir /usr/share/cups\nServerBin /usr/lib/cups\nFileDevice Yes\n"
                             "User lp\nGroup lp\nSystemGroup root\n")
                  .arg(root));
    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -f keeps cupsd in the foreground, so the QProcess owns the daemon itself and terminate()
    // reaches it; -c and -s name the two files written above.
    m_cupsd->start(QStringLiteral("/usr/sbin/cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                    root + QStringLiteral("/cups-files.conf")});
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    bool up = false;
    // Up to 100 probes with a 50 ms sleep before each, so at least 5 s in all. The server counts
    // as up only when lpstat exits 0 and reports "is running".
    for (int i = 0; i < 100 && !up; ++i) {
        QThread::msleep(50);
        QProcess probe;
        probe.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), server, QStringLiteral("-r")});
        up = probe.waitForFinished(5000) && probe.exitCode() == 0 && probe.readAll().contains("is running");
    }
    if (!up) {
        m_error = QStringLiteral("cupsd did not start");
        return;
    }
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    // -E enables the queue and lets it accept jobs; -m raw sends job data to the device
    // unfiltered.
    admin.start(QStringLiteral("lpadmin"), {QStringLiteral("-h"), server, QStringLiteral("-p"), QStringLiteral("zebra"),
                                            QStringLiteral("-E"), QStringLiteral("-v"), deviceUri, QStringLiteral("-m"),
                                            QStringLiteral("raw")});
    admin.waitForFinished(20000);
    // The second lpadmin call makes zebra the default destination. Both results are checked
    // together, but the error text holds only the first call's output.
    const int rc = QProcess::execute(QStringLiteral("lpadmin"),
                                     {QStringLiteral("-h"), server, QStringLiteral("-d"), QStringLiteral("zebra")});
    if (admin.exitCode() != 0 || rc != 0) {
        m_error = QStringLiteral("lpadmin failed: ") + QString::fromUtf8(admin.readAll());
        return;
    }
    // The old value is kept so the destructor can restore it.
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", server.toUtf8());
}

CupsSandbox::~CupsSandbox()
{
    // An empty saved value also covers a sandbox that failed before saving anything, and in that
    // case the variable is removed.
    if (m_previousServer.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", m_previousServer);
    if (m_cupsd) {
        // SIGTERM gets 5 s to stop the daemon before it is killed.
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(5000))
            m_cupsd->kill();
    }
}

} // namespace tervo::test
