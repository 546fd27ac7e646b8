#pragma once

#include "DbFixture.h"
#include "TcpSink.h"

#include <QTemporaryDir>

namespace tervo::test {

/// The demo's reader-and-scale line: its reader on COM2 and scale on COM3 are
/// names in a temporary port alias folder (a test links pseudo-terminals
/// there), and its labels go to a loopback printer.
class LinhaLeitorBalancaTest : public DemoDbTest {
protected:
    void SetUp() override
    {
        qputenv("ClientName", "ESTACAO01");
        qputenv("TERVO_PASTA_PORTAS", portas.path().toLocal8Bit());
        DemoDbTest::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
             {{QStringLiteral("p"), printer.url()}});
    }
    QString porta(const char *nome) { return portas.filePath(QLatin1String(nome)); }

    QTemporaryDir portas;
    TcpSink printer;
};

} // namespace tervo::test
