#pragma once

#include "DbFixture.h"
#include "TcpSink.h"

namespace tervo::test {

/// The demo plant with the Torfresma line's controller port on a free
/// loopback port and the station's labels going to a loopback printer.
class LinhaTorfresmaTest : public DemoDbTest {
protected:
    void SetUp() override
    {
        qputenv("ClientName", "ESTACAO01");
        DemoDbTest::SetUp();
        if (IsSkipped())
            return;
        port = closedPort();
        exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
             {{QStringLiteral("p"), int(port)}});
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
             {{QStringLiteral("p"), printer.url()}});
    }

    quint16 port = 0;
    TcpSink printer;
};

} // namespace tervo::test
