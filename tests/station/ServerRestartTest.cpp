#include "ModalHelper.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Cp1252.h"
#include "Database.h"
#include "DbFixture.h"
#include "SchemaInstaller.h"
#include "U_ProducaoAutomatizada.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <sys/stat.h>

using namespace tervo;

namespace {

/// A PostgreSQL server of this test's own, which it stops and starts again
/// under a running Torfresma station whose session it adopted as a host does.
class ServerRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a configured PostgreSQL test server, the test is skipped before anything is
        // created.
        if (test::postgresTestServer().isEmpty())
            GTEST_SKIP() << "TERVO_TEST_PG_URL not set: no PostgreSQL for this test";
        // ESTACAO01 is also the application_name set on the session below and checked at the end
        // of the test.
        qputenv("ClientName", "ESTACAO01");
        ASSERT_TRUE(pasta.isValid());
        chmod(pasta.path().toLocal8Bit().constData(), 0755);  // the server runs as its own user
        dados = pasta.filePath(QStringLiteral("data"));
        // The test's cluster listens on a port the helper reports as free.
        porta = test::closedPort();
        ASSERT_TRUE(cluster(QStringLiteral("start"))) << "the test's own server did not start";
        // Set only after a successful start, so TearDown never stops a cluster that did not come
        // up.
        iniciado = true;
        const QString url = QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(porta);
        // The host's own libpq connection. The Database uses it, so TearDown resets the Database
        // before calling PQfinish on it.
        host = PQconnectdb(url.toUtf8().constData());
        ASSERT_EQ(PQstatus(host), CONNECTION_OK);
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->attach({db::BackendKind::Postgres, host, QString()});
        schema::installSchema(*database);
        schema::loadDemoData(*database, pasta.filePath(QStringLiteral("etiquetas")));
        // The station waits for the controller on this port, and its labels go to the TcpSink
        // through porta_impressora_1.
        estacaoPorta = test::closedPort();
        database->execute(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
                          {{QStringLiteral("p"), int(estacaoPorta)}});
        database->execute(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
                          {{QStringLiteral("p"), impressora.url()}});
        // What the host set up at its login, which a new server session must get again.
        database->execute(QStringLiteral("BEGIN TERVO.SET_NLS_PARAMETERS; END;"), {});
        database->execute(QStringLiteral("BEGIN TERVO.PKG_TERVO.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("EMPRESA"), 1}});
        database->execute(QStringLiteral("select set_config('application_name', 'ESTACAO01', false) from dual"), {});
        // Attached again once the settings are in place, so the station takes over a session that
        // is already configured.
        database->attach({db::BackendKind::Postgres, host, QString()});  // as DBSync adopts it
        janela = std::make_unique<TF_ProducaoAutomatizada>();
        janela->show();
        ASSERT_TRUE(janela->selecionarLinha(1));
        janela->btnInicio->click();
        // The button reads "Parar" only while a run is active, so this confirms the start took
        // effect.
        ASSERT_EQ(janela->btnInicio->text(), QStringLiteral("Parar"));
    }
    void TearDown() override
    {
        // The run is stopped first so the station is not using the database while the Database and
        // the libpq connection are torn down.
        if (janela) {
            if (janela->btnInicio->text() == QLatin1String("Parar"))
                janela->btnInicio->click();
            janela.reset();
        }
        database.reset();
        if (host)
            PQfinish(host);
        if (iniciado)
            cluster(QStringLiteral("stop"));
    }
    // Runs the cluster script with the command, data folder and port, and with TERVO_PG_FSYNC=off.
    // It returns true only if the script ends within 120 s, exits normally and exits with code 0.
    bool cluster(const QString &comando)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TERVO_PG_FSYNC"), QStringLiteral("off"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TERVO_SOURCE_DIR "/scripts/pg-cluster.sh"), {comando, dados, QString::number(porta)});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString resposta(test::TcpClient &controlador, int preEtiqueta)
    {
        // For 56789, this sends "0000012340000056789R1012%25340g", the same string other tests
        // build with caixa.
        controlador.send(QByteArray("00000123400000") + QByteArray::number(preEtiqueta) + "R1012%25340g");
        QByteArray got;
        // Waits up to 60 s for the first bytes of the answer and decodes whatever has arrived by
        // then.
        test::pumpUntil([&] {
            got += controlador.receive(10);
            return !got.isEmpty();
        }, 60000);
        return fromCp1252(got);
    }
    QString status() const { return janela->edtprogresso->text(); }
    int contar(const QString &sql)
    {
        const auto rs = database->execute(sql, {});
        // Reads the first column of the first row; with no rows, value() yields an empty QVariant
        // and the result is 0.
        return rs.rows.value(0).value(0).toInt();
    }

    // Holds the cluster's data and the demo labels.
    QTemporaryDir pasta;
    QString dados;
    quint16 porta = 0, estacaoPorta = 0;
    bool iniciado = false;
    PGconn *host = nullptr;
    std::unique_ptr<db::Database> database;
    test::TcpSink impressora;
    std::unique_ptr<TF_ProducaoAutomatizada> janela;
};

} // namespace

TEST_F(ServerRestartTest, BoxesDuringTheOutageAreRejectedAndTheStationRegistersAgainWhenTheServerIsBack)
{
    test::ModalCloser closer;  // a monitor refresh with the server down shows the error window
    test::TcpClient controlador(estacaoPorta, 20000);
    ASSERT_TRUE(controlador.connected());
    ASSERT_EQ(resposta(controlador, 56789), QStringLiteral("200: Transação OK"));

    // Both boxes sent while the server is down are answered with the general error, which mentions
    // the database.
    ASSERT_TRUE(cluster(QStringLiteral("stop")));
    for (const int pre : {56791, 56793}) {
        const QString r = resposta(controlador, pre);
        EXPECT_TRUE(r.startsWith(QStringLiteral("400: ERROR_9999: Erro geral: "))) << r.toStdString();
        EXPECT_TRUE(r.contains(QStringLiteral("banco de dados"))) << r.toStdString();
    }
    ASSERT_TRUE(test::pumpUntil([&] { return status().startsWith(QStringLiteral("Banco de dados indisponível")); }))
        << status().toStdString();
    // An unreachable database does not end the run.
    EXPECT_EQ(janela->btnInicio->text(), QStringLiteral("Parar")) << "the run goes on";

    ASSERT_TRUE(cluster(QStringLiteral("start")));
    // No operator: the station finds the server again by itself while it waits.
    ASSERT_TRUE(test::pumpUntil([&] { return status().contains(QStringLiteral("restabelecida")); }, 30000))
        << status().toStdString();
    EXPECT_EQ(resposta(controlador, 56795), QStringLiteral("200: Transação OK"));

    // Counts production rows for a pre-label that are joined to a lot entry, meaning the box was
    // registered.
    const auto registradas = [&](int pre) {
        return contar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica pa join tervo_pcp.lote_entrada le "
                                     "on le.id_lote_entrada = pa.id_lote_entrada where pa.id_pre_etiqueta = %1")
                          .arg(pre));
    };
    EXPECT_EQ(registradas(56789), 1);
    EXPECT_EQ(registradas(56791), 0);
    EXPECT_EQ(registradas(56793), 0);
    EXPECT_EQ(registradas(56795), 1);
    // Rows without a lot entry for the two outage boxes, carrying the database error: two rows,
    // one per box, written once the server was back.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where id_lote_entrada is null "
                                    "and (string_plc like '%56791R%' or string_plc like '%56793R%') "
                                    "and mensagem_erro like 'ERROR_9999%banco de dados%'")),
              2)
        << "the outage's rejected rows, written once the server was back";
    // The new server session was set up as the host's was.
    EXPECT_EQ(database->execute(QStringLiteral("select current_setting('application_name') a from dual"), {})
                  .rows.value(0).value(0).toString(),
              QStringLiteral("ESTACAO01"));
}
