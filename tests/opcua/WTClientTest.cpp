// libWTClient.so as the station loads it, against the simulated PLC and
// against loopback servers that misbehave.
#include "SimuladorAsuan.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "WTClient.h"

#include <QDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

/// The library's entry points, resolved by name as the station does.
struct Biblioteca {
    // Loads the library from the build's binary directory with RTLD_NOW. If dlopen fails, h and
    // every entry point stay null, and SetUp's assertion reports dlerror().
    Biblioteca()
    {
        h = dlopen(QDir(QStringLiteral(TERVO_BIN_DIR)).filePath(QStringLiteral("libWTClient.so")).toLocal8Bit(), RTLD_NOW);
        if (!h)
            return;
        // Each entry point is looked up by its exported name and cast to the matching type from
        // WTClient.h. A name the library does not export leaves that member null.
        ConnectOPC = reinterpret_cast<WTConnectOPC>(dlsym(h, "ConnectOPC"));
        AddOPCGroup = reinterpret_cast<WTAddOPCGroup>(dlsym(h, "AddOPCGroup"));
        NumberOfOPCItems = reinterpret_cast<WTNumberOfOPCItems>(dlsym(h, "NumberOfOPCItems"));
        GetOPCItemName = reinterpret_cast<WTGetOPCItemName>(dlsym(h, "GetOPCItemName"));
        AddOPCItem = reinterpret_cast<WTAddOPCItem>(dlsym(h, "AddOPCItem"));
        ReadOPCItem = reinterpret_cast<WTReadOPCItem>(dlsym(h, "ReadOPCItem"));
        WriteOPCItem = reinterpret_cast<WTWriteOPCItem>(dlsym(h, "WriteOPCItem"));
        DisconnectOPC = reinterpret_cast<WTDisconnectOPC>(dlsym(h, "DisconnectOPC"));
        RemoveOPCItem = reinterpret_cast<WTRemoveOPCItem>(dlsym(h, "RemoveOPCItem"));
        RemoveOPCGroup = reinterpret_cast<WTRemoveOPCGroup>(dlsym(h, "RemoveOPCGroup"));
    }
    // Each Biblioteca owns its own handle and closes it only if dlopen succeeded.
    ~Biblioteca()
    {
        if (h)
            dlclose(h);
    }
    void *h = nullptr;
    WTConnectOPC ConnectOPC = nullptr;
    WTAddOPCGroup AddOPCGroup = nullptr;
    WTNumberOfOPCItems NumberOfOPCItems = nullptr;
    WTGetOPCItemName GetOPCItemName = nullptr;
    WTAddOPCItem AddOPCItem = nullptr;
    WTReadOPCItem ReadOPCItem = nullptr;
    WTWriteOPCItem WriteOPCItem = nullptr;
    WTDisconnectOPC DisconnectOPC = nullptr;
    WTRemoveOPCItem RemoveOPCItem = nullptr;
    WTRemoveOPCGroup RemoveOPCGroup = nullptr;
};

// The value starts zeroed and at most sizeof texto - 1 bytes are copied. The last byte therefore
// stays zero and the text stays terminated even when t is longer.
WTValor texto(const char *t)
{
    WTValor v{};
    v.tipo = 2;
    std::strncpy(v.texto, t, sizeof v.texto - 1);
    return v;
}

class WTClientTest : public ::testing::Test {
protected:
    // The simulator is shared by every test in the suite and destroyed once, after the last one.
    static void TearDownTestSuite() { simulador.reset(); }
    // The checks run in order. A missing library fails the test. A simulator that cannot run on
    // this machine skips it. A new simulator starts only when none is running, e.g. after a test
    // stopped it. limpar then resets the simulator, so one test's writes are not seen by the next.
    void SetUp() override
    {
        ASSERT_NE(lib.h, nullptr) << dlerror();
        const QString falta = tervo::test::SimuladorAsuan::indisponivel();
        if (!falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
        if (!simulador || !simulador->rodando()) {
            simulador = std::make_unique<tervo::test::SimuladorAsuan>();
            QString erro;
            ASSERT_TRUE(simulador->iniciar(tervo::test::closedPort(), &erro)) << erro.toStdString();
        }
        ASSERT_TRUE(simulador->limpar());
        url = simulador->url().toStdString();
    }
    void TearDown() override
    {
        // conexao starts at -1, so a test that was skipped or never connected disconnects nothing.
        if (conexao > 0)
            lib.DisconnectOPC(conexao);
    }
    bool ler(int32_t item, WTValor &v)
    {
        uint64_t horario = 0;
        uint16_t qualidade = 0;
        // A read counts only when the call returns nonzero, the quality is 192 and a timestamp was
        // set. A successful call with any other quality counts as a failure.
        return lib.ReadOPCItem(conexao, grupo, item, &v, &horario, &qualidade) != 0 && qualidade == 192 && horario > 0;
    }
    void conectar(bool buffer = true)
    {
        // Both handles must be positive or the test stops here. The group's taxa and zona are
        // passed by address, starting at zero.
        conexao = lib.ConnectOPC("", url.c_str(), buffer);
        ASSERT_GT(conexao, 0);
        int32_t taxa = 0;
        float zona = 0;
        grupo = lib.AddOPCGroup(conexao, "", &taxa, &zona);
        ASSERT_GT(grupo, 0);
    }

    static inline std::unique_ptr<tervo::test::SimuladorAsuan> simulador;
    Biblioteca lib;
    std::string url;
    int32_t conexao = -1, grupo = 0;
};

} // namespace

TEST_F(WTClientTest, ItemsAreReadAndWrittenInTheNodesType)
{
    conectar();
    // Names are accepted with or without the "ns=1;s=" prefix. An unknown node or a namespace that
    // is not a number gives a negative handle.
    const int32_t pronto = lib.AddOPCItem(conexao, grupo, "ns=1;s=Esteira.Pronto");
    const int32_t ident = lib.AddOPCItem(conexao, grupo, "Esteira.Identificador");
    const int32_t caixa0 = lib.AddOPCItem(conexao, grupo, "Esteira.Caixa[0]");
    ASSERT_GT(pronto, 0);
    ASSERT_GT(ident, 0);
    ASSERT_GT(caixa0, 0);
    EXPECT_LT(lib.AddOPCItem(conexao, grupo, "ns=1;s=Esteira.NaoExiste"), 0) << "an unknown node";
    EXPECT_LT(lib.AddOPCItem(conexao, grupo, "ns=x;s=Esteira.Pronto"), 0) << "not a NodeId";

    // The simulator gets a message before Pronto is written. The reads below expect the identifier
    // to reach 1 and Caixa[0] to hold the character code of '0'.
    simulador->enviar(QStringLiteral("0000012340000056789R1012%025340g"));
    const WTValor um = texto("1");
    ASSERT_TRUE(lib.WriteOPCItem(conexao, grupo, pronto, &um, 0)) << "text to Int32";
    WTValor v{};
    // The identifier changes after the write returns, so it is polled instead of read once.
    ASSERT_TRUE(tervo::test::pumpUntil([&] { return ler(ident, v) && v.tipo == 1 && v.inteiro == 1; }));
    ASSERT_TRUE(ler(caixa0, v));
    EXPECT_EQ(v.tipo, 1);
    EXPECT_EQ(v.inteiro, '0');
    const WTValor ruim = texto("sim");
    EXPECT_FALSE(lib.WriteOPCItem(conexao, grupo, pronto, &ruim, 0)) << "no Int32 in that text";
    const WTValor zero = texto("0");
    ASSERT_TRUE(lib.WriteOPCItem(conexao, grupo, pronto, &zero, 0));
    ASSERT_TRUE(ler(ident, v));
    EXPECT_EQ(v.inteiro, 0) << "the PLC cleared the identifier before answering the write";

    // Removing the item stops its reads. Removing the group also stops reads of the items still in
    // it, as ident shows.
    EXPECT_TRUE(lib.RemoveOPCItem(conexao, grupo, caixa0));
    EXPECT_FALSE(ler(caixa0, v)) << "a removed item is not read";
    EXPECT_TRUE(lib.RemoveOPCGroup(conexao, grupo));
    EXPECT_FALSE(ler(ident, v));
}

TEST_F(WTClientTest, TheObjectsFolderIsBrowsedForVariables)
{
    conectar();
    // Browsing must find 34 variables. Names are fetched by index from 0 to 33, so 34 is out of
    // range.
    ASSERT_EQ(lib.NumberOfOPCItems(conexao), 34) << "identifier, write tag and 32 read tags";
    std::vector<std::string> nomes;
    char nome[101];
    for (int32_t i = 0; i < 34; ++i) {
        ASSERT_TRUE(lib.GetOPCItemName(conexao, i, nome, sizeof nome));
        nomes.emplace_back(nome);
    }
    EXPECT_NE(std::find(nomes.begin(), nomes.end(), "ns=1;s=Esteira.Caixa[31]"), nomes.end());
    EXPECT_NE(std::find(nomes.begin(), nomes.end(), "ns=1;s=Esteira.Pronto"), nomes.end());
    EXPECT_FALSE(lib.GetOPCItemName(conexao, 34, nome, sizeof nome));
    // A 5-byte buffer is too small for the name, and the call fails rather than returning a
    // cut-off name.
    EXPECT_FALSE(lib.GetOPCItemName(conexao, 0, nome, 5)) << "a name longer than the buffer";
}

TEST_F(WTClientTest, TheChannelTokenIsRenewedBeforeItsLifetimeEnds)
{
    // The variable is set only around conectar, so only this connection sees the 1500 ms value and
    // later tests do not.
    qputenv("TERVO_OPC_VIDA_CANAL_MS", "1500");
    conectar();
    qunsetenv("TERVO_OPC_VIDA_CANAL_MS");
    const int32_t ident = lib.AddOPCItem(conexao, grupo, "Esteira.Identificador");
    WTValor v{};
    // 4000 ms of reads at 50 ms intervals lasts more than two 1500 ms periods, so every read must
    // keep succeeding through at least two renewals.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
    int leituras = 0;
    while (std::chrono::steady_clock::now() < fim) {
        ASSERT_TRUE(ler(ident, v)) << "after " << leituras << " reads";
        ++leituras;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST_F(WTClientTest, ABufferedConnectionComesBackAfterTheServerRestartsAnUnbufferedOneDoesNot)
{
    conectar(true);
    const int32_t ident = lib.AddOPCItem(conexao, grupo, "Esteira.Identificador");
    // The third argument, 0, opens this connection unbuffered, while the fixture's connection
    // above is buffered.
    const int32_t semBuffer = lib.ConnectOPC("", url.c_str(), 0);
    ASSERT_GT(semBuffer, 0);
    // Passing nullptr for both out-parameters must still give a usable group.
    const int32_t grupoSemBuffer = lib.AddOPCGroup(semBuffer, "", nullptr, nullptr);
    const int32_t identSemBuffer = lib.AddOPCItem(semBuffer, grupoSemBuffer, "Esteira.Identificador");
    WTValor v{};
    uint64_t horario = 0;
    uint16_t qualidade = 0;
    ASSERT_TRUE(ler(ident, v));
    ASSERT_TRUE(lib.ReadOPCItem(semBuffer, grupoSemBuffer, identSemBuffer, &v, &horario, &qualidade));
    // The port is kept so the restarted server matches the URL both connections were opened with.
    const quint16 porta = simulador->porta();
    simulador->parar();
    EXPECT_FALSE(ler(ident, v));
    // A second read while the server is down must fail as well, not just the first one after the
    // loss.
    EXPECT_FALSE(ler(ident, v)) << "while the server is down";
    QString erro;
    ASSERT_TRUE(simulador->iniciar(porta, &erro)) << erro.toStdString();
    // Reconnecting takes time, so the buffered read is polled. The same item handle must work
    // again without being added anew.
    EXPECT_TRUE(tervo::test::pumpUntil([&] { return ler(ident, v); })) << "the item handle works again";
    EXPECT_FALSE(lib.ReadOPCItem(semBuffer, grupoSemBuffer, identSemBuffer, &v, &horario, &qualidade))
        << "without buffering a lost connection stays lost";
    lib.DisconnectOPC(semBuffer);
}

namespace {

/// A loopback server that answers the client's Hello with `resposta` (or
/// nothing, or closes), to see the library fail rather than crash or hang.
class ServidorHostil {
public:
    explicit ServidorHostil(std::vector<uint8_t> resposta, bool fechar = false)
        : m_resposta(std::move(resposta)), m_fechar(fechar)
    {
        // The zeroed port makes bind pick a free loopback port, and getsockname reads it back for
        // url(). The backlog of 1 matches the single connection the thread accepts.
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &n);
        m_porta = ntohs(a.sin_port);
        ::listen(m_socket, 1);
        // The thread accepts one client and reads once, taking the client's Hello. It then sends
        // resposta if there is one. Unless fechar is set, it keeps the connection open, polling
        // every 10 ms without blocking, until the client closes (recv returns 0) or the destructor
        // sets m_fim.
        m_thread = std::thread([this] {
            const int c = ::accept(m_socket, nullptr, nullptr);
            if (c < 0)
                return;
            uint8_t buf[512];
            (void)::recv(c, buf, sizeof buf, 0);
            if (!m_resposta.empty())
                (void)::send(c, m_resposta.data(), m_resposta.size(), MSG_NOSIGNAL);
            if (!m_fechar)
                while (!m_fim && ::recv(c, buf, sizeof buf, MSG_DONTWAIT) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(c);
        });
    }
    ~ServidorHostil()
    {
        // m_fim is set first for the polling loop. Shutting down and closing the listening socket
        // makes an accept that is still waiting return, so join does not block on a client that
        // never came.
        m_fim = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::string url() const { return "opc.tcp://127.0.0.1:" + std::to_string(m_porta); }

private:
    std::vector<uint8_t> m_resposta;
    bool m_fechar;
    int m_socket = -1;
    uint16_t m_porta = 0;
    // Atomic because the server thread reads it while the destructor writes it.
    std::atomic<bool> m_fim{false};
    std::thread m_thread;
};

} // namespace

TEST(WTClientHostil, UnreachableMalformedAndSilentServersMakeTheConnectionFail)
{
    Biblioteca lib;
    ASSERT_NE(lib.h, nullptr) << dlerror();
    // A 300 ms timeout bounds each failing connection, so the silent server ends the attempt
    // instead of hanging it.
    qputenv("TERVO_OPC_TIMEOUT_MS", "300");
    const std::string fechado = "opc.tcp://127.0.0.1:" + std::to_string(tervo::test::closedPort());
    // -1 is expected when nothing listens, when the string is not an endpoint URL, and when the
    // URL has no host.
    EXPECT_EQ(lib.ConnectOPC("", fechado.c_str(), 1), -1) << "nothing listens";
    EXPECT_EQ(lib.ConnectOPC("", "Asuan.OPCServer.1", 1), -1) << "not an endpoint URL";
    EXPECT_EQ(lib.ConnectOPC("", "opc.tcp://", 1), -1);
    const struct {
        const char *caso;
        std::vector<uint8_t> resposta;
        bool fechar;
    } casos[] = {
        {"garbage", {'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '4', '0', '0'}, false},
        {"an Acknowledge that claims 4 GB", {'A', 'C', 'K', 'F', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}, false},
        {"a short Acknowledge", {'A', 'C', 'K', 'F', 12, 0, 0, 0, 0, 0, 0, 0}, false},
        {"an error", {'E', 'R', 'R', 'F', 16, 0, 0, 0, 0, 0, 0x0a, 0x80, 0xff, 0xff, 0xff, 0xff}, false},
        {"half a message, then closed", {'A', 'C', 'K', 'F', 28, 0, 0, 0, 0, 0}, true},
        {"silence", {}, false},
    };
    // Each case gets its own server on a new port. Its destructor runs at the end of each pass,
    // before the next case starts.
    for (const auto &c : casos) {
        ServidorHostil servidor(c.resposta, c.fechar);
        EXPECT_EQ(lib.ConnectOPC("", servidor.url().c_str(), 1), -1) << c.caso;
    }
    qunsetenv("TERVO_OPC_TIMEOUT_MS");
    // An unknown connection handle must give 0 even with null out-parameters.
    EXPECT_EQ(lib.ReadOPCItem(12345, 1, 1, nullptr, nullptr, nullptr), 0) << "an unknown handle";
}
