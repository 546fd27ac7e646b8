#pragma once

#include "DbFixture.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Cp1252.h"
#include "U_ProducaoAutomatizada.h"

#include <QPushButton>

#include <memory>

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

/// The same line with the station window open on it and started.
class EstacaoTorfresmaTest : public LinhaTorfresmaTest {
protected:
    void TearDown() override
    {
        if (window) {
            if (window->btnInicio->text() == QLatin1String("Parar"))
                window->btnInicio->click();
            window.reset();
        }
        LinhaTorfresmaTest::TearDown();
    }
    /// Opens the station window on the Torfresma line and starts it.
    void iniciarEstacao()
    {
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->show();
        ASSERT_TRUE(window->selecionarLinha(1));
        window->btnInicio->click();
        ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Parar"));
    }
    /// Sends one message as the controller and waits for the station's first answer.
    QString answer(TcpClient &controller, const QByteArray &message)
    {
        controller.send(message);
        QByteArray got;
        pumpUntil([&] {
            got += controller.receive(10);
            return !got.isEmpty();
        });
        return fromCp1252(got);
    }
    int count(const QString &sql, const QHash<QString, QVariant> &values = {}) { return scalar(sql, values).toInt(); }

    std::unique_ptr<TF_ProducaoAutomatizada> window;
};

} // namespace tervo::test
