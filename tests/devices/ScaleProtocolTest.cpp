/*
 * Tests how scale readings are parsed. TBalanca turns each reading string into a weight and a
 * stability flag. geraStringLeitura and DivisorPacotes cut packets out of raw network or serial
 * text, and a few helpers turn text into digits and numbers. Most cases build a scale through
 * convencional and then feed strings to processarString, reading back Peso and PesoEstavel. Two
 * tests change process-wide state (the decimal separator and XDG_RUNTIME_DIR) and restore it at
 * their end. The peripheral-record test loads station settings from the demo database once per
 * backend.
 */
#include "DbFixture.h"

#include "Portas.h"
#include "TParametrizacaoPeriferico.h"
#include "TextoPacote.h"
#include "U_RotinaBalanca.h"

#include "FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>

#include <unistd.h>

using namespace tervo;

namespace {
// Builds the layout most tests share: the stability character at position 1 must be "E", and the
// weight is 6 characters from position 2 with 3 decimals. For example, "E001234" gives the field
// "001234", which reads as 1.234.
TBalanca convencional(int estabilizacao = 0, int verificacoes = 2)
{
    TBalanca b;
    b.PosicaoInicioPeso = 2;
    b.TamanhoPeso = 6;
    b.CasasDecimaisPeso = 3;
    b.PosicaoCaracterEstabilizacao = 1;
    b.CaracterPesoEstavel = QStringLiteral("E");
    b.UtilizaEstabilizacaoBalanca = qint16(estabilizacao);
    b.QuantidadeVerificacoesPeso = qint16(verificacoes);
    return b;
}
} // namespace

TEST(ScaleStrings, WeightFieldsAndDamagedStrings)
{
    const struct {
        const char *s;
        double peso;
    } cases[] = {
        {"E001234", 1.234}, {"E 1.234", 1.234}, {"E1,234 ", 1.234}, {"E-01234", 1.234},  // keeps the previous
        {"E12a34x", 1.234}, {"E      ", 1.234}, {"E", 1.234},       {"E025340\r\n", 25.34},
    };
    TBalanca b = convencional();
    for (const auto &c : cases) {
        b.processarString(QString::fromLatin1(c.s));
        EXPECT_DOUBLE_EQ(b.Peso(), c.peso) << c.s;
    }
    // A 7-character field from position 2 takes "0012,50" whole, and the comma in it is read as
    // the decimal point, giving 12.5.
    TBalanca d = convencional();
    d.CasasDecimaisPeso = 2;
    d.TamanhoPeso = 7;
    d.processarString(QStringLiteral("E0012,50"));
    EXPECT_DOUBLE_EQ(d.Peso(), 12.5);
    TBalanca t = convencional();
    // With TamanhoBuffer 20, neither the 7-character string nor the 21-character one is accepted,
    // so the weight stays at its starting 0.
    t.TamanhoBuffer = 20;
    t.processarString(QStringLiteral("E001000"));
    t.processarString(QStringLiteral("E002000xxxxxxxxxxxxxx"));  // 21 characters
    EXPECT_DOUBLE_EQ(t.Peso(), 0) << "wrong length keeps the previous weight";
    // A decimal count out of range in the database gives no number, never NaN or a zero weight.
    for (const int casas : {-400, 400}) {
        TBalanca n = convencional();
        n.processarString(QStringLiteral("E001234"));
        // The decimal count is changed between two readings, so the second reading has to fail and
        // leave the first one's 1.234.
        n.CasasDecimaisPeso = casas;
        n.processarString(QStringLiteral("E005678"));
        EXPECT_DOUBLE_EQ(n.Peso(), 1.234) << casas;
    }
}

TEST(ScaleStrings, StabilityRules)
{
    // With no stability character and 2 checks, a weight counts as stable only once two further
    // readings match the first one.
    TBalanca repetida = convencional(0, 2);
    repetida.processarString(QStringLiteral("E001000"));
    EXPECT_FALSE(repetida.PesoEstavel());
    repetida.processarString(QStringLiteral("E001000"));
    EXPECT_FALSE(repetida.PesoEstavel());
    repetida.processarString(QStringLiteral("E001000"));
    EXPECT_TRUE(repetida.PesoEstavel()) << "stable on the third equal reading";

    // With estabilizacao 1, the character at position 1 decides stability: "M" is not stable and
    // "E" is.
    TBalanca caracter = convencional(1);
    caracter.processarString(QStringLiteral("M001000"));
    EXPECT_FALSE(caracter.PesoEstavel());
    caracter.processarString(QStringLiteral("E001000"));
    EXPECT_TRUE(caracter.PesoEstavel());

    // Neither 0 checks nor estabilizacao 2 ever reports a stable weight. Setting
    // UtilizaProtocoloPrt1 makes the very next reading stable.
    for (const auto &[estab, verif] : {std::pair{0, 0}, std::pair{2, 3}}) {
        TBalanca nunca = convencional(estab, verif);
        for (int i = 0; i < 5; ++i)
            nunca.processarString(QStringLiteral("E001000"));
        EXPECT_FALSE(nunca.PesoEstavel()) << estab << "/" << verif;
        nunca.UtilizaProtocoloPrt1 = true;
        nunca.processarString(QStringLiteral("E001000"));
        EXPECT_TRUE(nunca.PesoEstavel());
    }
}

TEST(ScaleStrings, NetworkPacketsFollowTheStartCharacter)
{
    TBalanca b;
    b.TamanhoBuffer = 6;
    // The packet is the 6 characters that follow character code 2. Incoming text builds up across
    // calls until it holds that many.
    b.CaracterInicioString = 2;
    QString r = QStringLiteral("anterior");
    b.geraStringLeitura(QStringLiteral("abc"), r);
    EXPECT_EQ(r, QStringLiteral("anterior")) << "fewer than N characters: unchanged";
    // "abc" plus "defgh" makes 8 buffered characters with no start character, so the packet is
    // cleared.
    b.geraStringLeitura(QStringLiteral("defgh"), r);
    EXPECT_EQ(r, QString()) << "no start character: no packet";
    b.geraStringLeitura(QStringLiteral("\x02" "12"), r);
    EXPECT_EQ(r, QString());
    // The "12" buffered after the start character is completed by "3456", giving "123456". The
    // "\x02" "9" after it starts the next packet.
    b.geraStringLeitura(QStringLiteral("3456\x02" "9"), r);
    EXPECT_EQ(r, QStringLiteral("123456"));
    TBalanca lixo;
    lixo.TamanhoBuffer = 6;
    lixo.CaracterInicioString = 2;
    QString nada;
    // 40 calls of 8 characters each, 320 in all, with no start character. A valid packet still has
    // to come out afterwards.
    for (int i = 0; i < 40; ++i)
        lixo.geraStringLeitura(QStringLiteral("garbage!"), nada);
    lixo.geraStringLeitura(QStringLiteral("\x02" "654321"), nada);
    EXPECT_EQ(nada, QStringLiteral("654321")) << "the buffer stays bounded and recovers";
}

TEST(ScaleStrings, PacketsSplitAcrossReads)
{
    DivisorPacotes d;
    d.inicio = QStringLiteral("\x02");
    d.fim = QStringLiteral("\x03");
    // Text before the start character is thrown away. "E02" is kept until its end character
    // arrives in the next call, and the "E0" left over is then finished by "1\x03".
    EXPECT_TRUE(d.alimentar(QStringLiteral("lixo\x02" "E02")).isEmpty());
    EXPECT_EQ(d.alimentar(QStringLiteral("5340\x03\x02" "E0")), QStringList{QStringLiteral("E025340")});
    EXPECT_EQ(d.alimentar(QStringLiteral("1\x03")), QStringList{QStringLiteral("E01")});
    DivisorPacotes leitor;
    // With only an end character set, each packet is the text up to "\r". The trailing "00" is
    // held back for the next call.
    leitor.fim = QStringLiteral("\r");
    EXPECT_EQ(leitor.alimentar(QStringLiteral("0000030030000070001R1012%\r00")),
              QStringList{QStringLiteral("0000030030000070001R1012%")});
    EXPECT_TRUE(SomenteNumeros(QStringLiteral("a1b2 3")) == QStringLiteral("123"));
    // The dot is read as a thousands separator and the comma as the decimal one. Text that cannot
    // be parsed returns the second argument, here -1.
    EXPECT_DOUBLE_EQ(TextoParaNumero(QStringLiteral("1.234,5"), -1), 1234.5);
    EXPECT_DOUBLE_EQ(TextoParaNumero(QStringLiteral("x"), -1), -1);
}

TEST(ScaleStrings, WeightsUseTheStationsDecimalSeparator)
{
    // The separator is a process-wide setting. The loop checks with EXPECT rather than ASSERT, so
    // the restore at the end always runs.
    const db::FormatSettings antes = db::formatSettings();
    const struct {
        QChar separador;
        const char *s;
        double peso;  // the previous weight is 5
    } cases[] = {
        {u',', "E005000", 5}, {u',', "E1.23.4", 5}, {u',', "E01,234", 1.234},
        {u'.', "E005000", 5}, {u'.', "E1.23.4", 0.1234}, {u'.', "E01.234", 1.234},
    };
    for (const auto &c : cases) {
        db::FormatSettings f = antes;
        f.decimalSeparator = c.separador;
        db::setFormatSettings(f);
        TBalanca b = convencional();
        b.processarString(QStringLiteral("E005000"));
        b.processarString(QString::fromLatin1(c.s));
        EXPECT_DOUBLE_EQ(b.Peso(), c.peso) << c.s << " with " << c.separador.toLatin1();
    }
    db::setFormatSettings(antes);
}

TEST(ScaleStrings, FramedPacketsGiveTheirWeight)
{
    // The scale frames each reading as STX text ETX CR LF.
    const QString quadro = QStringLiteral("\x02" "S010050" "\x03\r\n");
    TBalanca b = convencional();
    b.UtilizaProtocoloPrt1 = true;

    // Serial, with no start or stop character set up: the port handler's trim drops the frame.
    DivisorPacotes semDelimitador;
    // With no start or end character set, the whole frame comes back as one packet. apararPacote
    // has to strip the frame bytes so that "S010050" stays at the field positions, reading
    // "010050" as 10.05.
    const QStringList pacotes = semDelimitador.alimentar(quadro);
    ASSERT_EQ(pacotes.size(), 1);
    b.processarString(apararPacote(pacotes.first()));
    EXPECT_DOUBLE_EQ(b.Peso(), 10.05);

    // Network: the packet is the N characters after the start character, frame
    // ends included when N counts them; fields stay at their places either way.
    for (int n : {7, 8}) {
        TBalanca r = convencional();
        r.UtilizaProtocoloPrt1 = true;
        r.TamanhoBuffer = qint16(n);
        r.CaracterInicioString = 2;
        QString pacote;
        r.geraStringLeitura(quadro + quadro, pacote);
        ASSERT_EQ(pacote.size(), n);
        r.processarString(pacote);
        EXPECT_DOUBLE_EQ(r.Peso(), 10.05) << n;
        EXPECT_TRUE(r.PesoEstavel());
    }
}

TEST(SerialSettings, PortIniLivesInTheUsersOwnFolder)
{
    QTemporaryDir runtime;
    const QByteArray antes = qgetenv("XDG_RUNTIME_DIR");
    // Points the runtime folder at a temporary directory and creates BORVESTA there with group and
    // other read and execute bits (Qt flags 0x0055). PastaTemporaria is expected to take them
    // away.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QDir(runtime.path()).mkdir(QStringLiteral("BORVESTA"));
    QFile::setPermissions(runtime.filePath(QStringLiteral("BORVESTA")), QFileDevice::Permissions(0x7755));
    const QString pasta = PastaTemporaria();
    // The path must end in "/", because callers append file names to it directly.
    EXPECT_EQ(pasta, runtime.filePath(QStringLiteral("BORVESTA")) + u'/');
    const QFileInfo info(pasta);
    EXPECT_EQ(info.ownerId(), ::getuid());
    // 0x0077 masks every group and other bit in Qt's permission flags.
    EXPECT_EQ(info.permissions() & 0x0077, QFileDevice::Permissions()) << "nothing for the group or others";
    EXPECT_TRUE(info.permissions() & QFileDevice::WriteOwner);
    QSerialPort p;
    p.setPortName(QStringLiteral("/dev/ttyS9"));
    // The settings file has to land in the folder that PastaTemporaria returned.
    GravarConfiguracaoPorta(p, QString(), QStringLiteral("PORT.INI"));
    EXPECT_TRUE(QFileInfo::exists(pasta + QStringLiteral("PORT.INI")));
    // Puts XDG_RUNTIME_DIR back as it was, and unsets it if it was not set before.
    if (antes.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", antes);
}

namespace {
class PeripheralRecord : public test::DemoDbTest {};
} // namespace

TEST_P(PeripheralRecord, ItemOverHeaderAndTheTextMappings)
{
    // Loads record 1 for station ESTACAO01 from the demo data, where the item row supplies the
    // communication and parity values.
    TParametrizacaoPeriferico r = CarregarParametrizacaoPeriferico(1, QStringLiteral("ESTACAO01"), 0);
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.PortaComunicacao, QStringLiteral("COM3"));
    EXPECT_EQ(r.PortaComunicacaoLeitor, QStringLiteral("COM2"));
    EXPECT_EQ(r.balancaComunicacao, QStringLiteral("S"));
    EXPECT_EQ(r.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(r.Paridade, TParidadePeriferico::ppNenhum);
    EXPECT_EQ(r.BitsSegundos, 9600);
    EXPECT_EQ(r.id_parametro_balanca_item.toInt(), 1);
    // Empties parity and flow control on the header and deletes every item, so the next load must
    // fall back to the header alone.
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set paridade = '', controle_fluxo = '', bits_parada = 1.5"));
    exec(QStringLiteral("delete tervo_pcp.parametro_balanca_item"));
    r = CarregarParametrizacaoPeriferico(1, QStringLiteral("ESTACAO01"), 0);
    ASSERT_TRUE(r.Parametrizado) << "a header without items still loads";
    EXPECT_EQ(r.TipoRotinaBalanca, QStringLiteral("G"));
    // Values that come only from the item are empty or 0 once no item exists.
    EXPECT_EQ(r.balancaComunicacao, QString());
    EXPECT_EQ(r.id_parametro_balanca_item.toInt(), 0);
    EXPECT_EQ(r.Paridade, TParidadePeriferico::ppEspaco) << "empty parity is space";
    EXPECT_EQ(r.ControleFluxo, TControleFluxo::cfNenhum);
    EXPECT_DOUBLE_EQ(r.BitsParada, 1.5);
    // Record 2 has no settings for this station.
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(2, QStringLiteral("ESTACAO01"), 0).Parametrizado);
}

// Runs each PeripheralRecord test once for every backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, PeripheralRecord, TERVO_BACKENDS);
