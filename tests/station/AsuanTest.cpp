#include "LinhaTorfresma.h"
#include "TcpClient.h"

#include "U_ProducaoAutomatizada.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <dlfcn.h>

using namespace tervo;

namespace {

/// The demo's conveyor line, driven by an Asuan controller through the fake
/// OPC client library that sits beside the test program.
class AsuanTest : public test::LinhaTorfresmaTest {
protected:
    void SetUp() override
    {
        LinhaTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Asuan' "
                            "where id_linha_producao = 1"));
        lib = dlopen(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libWTClient.so")).toLocal8Bit(),
                     RTLD_NOW);
        ASSERT_NE(lib, nullptr);
        set = reinterpret_cast<void (*)(const char *, const char *)>(dlsym(lib, "FakeOPC_Set"));
        get = reinterpret_cast<int (*)(const char *, char *, int)>(dlsym(lib, "FakeOPC_Get"));
        auto zerar = reinterpret_cast<void (*)(const char *, const char *)>(dlsym(lib, "FakeOPC_ZerarAoEscrever"));
        zerar("Esteira.Pronto", "Esteira.Identificador");
        set("Esteira.Identificador", "0");
    }
    void TearDown() override
    {
        window.reset();
        if (lib)
            dlclose(lib);
        LinhaTorfresmaTest::TearDown();
    }
    QString tag(const char *nome)
    {
        char buf[256];
        get(nome, buf, sizeof buf);
        return QString::fromLatin1(buf);
    }
    /// The controller puts a box in the read tags and raises the identifier.
    void colocarCaixa(const QByteArray &caixa)
    {
        for (int i = 0; i < 32; ++i)
            set(QStringLiteral("Esteira.Caixa[%1]").arg(i).toLatin1().constData(),
                i < caixa.size() ? QByteArray::number(int(uchar(caixa[i]))).constData() : "");
        set("Esteira.Identificador", "1");
    }

    void *lib = nullptr;
    void (*set)(const char *, const char *) = nullptr;
    int (*get)(const char *, char *, int) = nullptr;
    std::unique_ptr<TF_ProducaoAutomatizada> window;
};

} // namespace

TEST_P(AsuanTest, BoxesArriveThroughTheControllersTags)
{
    window = std::make_unique<TF_ProducaoAutomatizada>();
    window->show();
    ASSERT_TRUE(window->selecionarLinha(1));
    window->btnInicio->click();
    ASSERT_TRUE(test::pumpUntil([&] { return tag("Esteira.Pronto") == QLatin1String("1"); })) << "waiting for a box";
    colocarCaixa("0000012340000056789R1012%025340g");
    EXPECT_TRUE(test::pumpUntil([&] {
        return scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt() == 1;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select string_plc from tervo_pcp.producao_automatica")).toString(),
              QStringLiteral("0000012340000056789R1012%025340g"));
    // The handshake writes run on the UI thread after the box: wait for them, not for a moment.
    EXPECT_TRUE(test::pumpUntil([&] {
        return tag("Esteira.Pronto") == QLatin1String("1") && tag("Esteira.Identificador") == QLatin1String("0");
    })) << "ready again, the identifier cleared";
    window->btnInicio->click();
    EXPECT_EQ(tag("Esteira.Pronto"), QStringLiteral("0")) << "a stop tells the controller the station is not ready";
}

TEST_P(AsuanTest, WithoutTheLibraryTheRunRecordsOneSetUpError)
{
    QTemporaryDir vazia;
    qputenv("TERVO_PASTA_OPC", vazia.path().toLocal8Bit());
    window = std::make_unique<TF_ProducaoAutomatizada>();
    window->show();
    ASSERT_TRUE(window->selecionarLinha(1));
    window->btnInicio->click();
    qunsetenv("TERVO_PASTA_OPC");
    EXPECT_NE(window->threadAtual(), nullptr) << "the thread is still created";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("select mensagem_erro from tervo_pcp.producao_automatica"))
                    .toString()
                    .startsWith(QStringLiteral("ERROR_9994")));
    EXPECT_EQ(scalar(QStringLiteral("select id_linha_producao from tervo_pcp.producao_automatica")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, AsuanTest, TERVO_BACKENDS);
