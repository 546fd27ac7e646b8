// Where the picture puts things, what it says it left out, and that no input
// makes it unbounded.
#include "DesenhoZpl.h"
#include "Layouts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using namespace tervo;
using namespace tervo::testes;

namespace {

bool escuro(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

/// The first dark column and row inside the window, or (-1, -1).
QPoint primeiroEscuro(const QImage &img, const QRect &janela)
{
    const QRect r = janela.intersected(img.rect());
    int x0 = -1, y0 = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (escuro(img, x, y)) {
                x0 = x0 < 0 ? x : std::min(x0, x);
                y0 = y0 < 0 ? y : y0;
            }
    return {x0, y0};
}

struct CampoTexto {
    int x, y, altura;
};

/// The text fields of a layout as its own text places them (^FO x,y then ^A0N,h).
std::vector<CampoTexto> camposTexto(const QByteArray &zpl)
{
    std::vector<CampoTexto> out;
    static const QRegularExpression re(QStringLiteral("\\^FO(\\d+),(\\d+)\\^A0N,(\\d+),\\d+"));
    for (auto it = re.globalMatch(QString::fromUtf8(zpl)); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return out;
}

} // namespace

TEST(ZplLayout, TextStartsAtItsOriginAtTheLayoutsResolution)
{
    const struct {
        const char *nome;
        QByteArray zpl;
        int pontosPorMm;
        QSize tamanho;
    } layouts[] = {
        {"box label 203 dpi", etiquetaCaixa203(), 8, {812, 609}},
        {"box label 300 dpi", etiquetaCaixa300(), 12, {1218, 914}},
        {"rejected box 203 dpi", etiquetaRejeitada203(), 8, {812, 406}},
        {"rejected box 300 dpi", etiquetaRejeitada300(), 12, {1218, 609}},
    };
    for (const auto &l : layouts) {
        zpl::OpcoesDesenho o;
        o.pontosPorMm = l.pontosPorMm;
        const zpl::EtiquetaDesenhada e = zpl::desenharZpl(l.zpl, o);
        EXPECT_EQ(e.imagem.size(), l.tamanho) << l.nome;
        EXPECT_EQ(e.imagem.dotsPerMeterX(), l.pontosPorMm * 1000) << l.nome;
        const auto campos = camposTexto(l.zpl);
        ASSERT_GE(campos.size(), 4u) << l.nome;
        for (const CampoTexto &c : campos) {
            // A few dots either way: a glyph's side bearing (a "1" stands off by a
            // twelfth of its height) and the round letters' overshoot.
            const int folga = std::max(3, c.altura / 12);
            // The field's first character, from a little above and left of the origin.
            const QRect janela(c.x - 10, c.y - 10, 10 + c.altura / 2, 10 + c.altura / 2);
            const QPoint p = primeiroEscuro(e.imagem, janela);
            EXPECT_NEAR(p.x(), c.x, folga) << l.nome << " field at " << c.x << "," << c.y;
            EXPECT_NEAR(p.y(), c.y, folga) << l.nome << " field at " << c.x << "," << c.y;
        }
    }
}

TEST(ZplLayout, TextByFtSitsOnItsBaseline)
{
    for (const int altura : {30, 45}) {
        const QByteArray zpl = QStringLiteral("^XA^PW400^LL200^FT40,150^A0N,%1,%1^FDHEN^FS^XZ").arg(altura).toUtf8();
        const zpl::EtiquetaDesenhada e = zpl::desenharZpl(zpl);
        int ultima = -1;  // the capitals' last dark row
        for (int y = 0; y < e.imagem.height(); ++y)
            for (int x = 0; x < e.imagem.width(); ++x)
                if (escuro(e.imagem, x, y))
                    ultima = y;
        EXPECT_NEAR(ultima, 149, 1) << altura;
    }
}

TEST(ZplLayout, GraphicsLandOnTheirDots)
{
    const zpl::EtiquetaDesenhada e = zpl::desenharZpl(
        "^XA^PW400^LL300^LH10,20^FO40,30^GB200,100,4^FS^FO300,30^GB50,50,50^FS^FO40,200^GD100,60,6,B,L^FS^XZ");
    // The frame (home 10,20 + origin 40,30): edges 4 dots thick, hollow inside.
    EXPECT_TRUE(escuro(e.imagem, 50, 50));
    EXPECT_FALSE(escuro(e.imagem, 49, 49));
    EXPECT_TRUE(escuro(e.imagem, 53, 53));
    EXPECT_FALSE(escuro(e.imagem, 54, 54));
    EXPECT_TRUE(escuro(e.imagem, 249, 149));
    EXPECT_FALSE(escuro(e.imagem, 250, 150));
    EXPECT_FALSE(escuro(e.imagem, 150, 100));
    // A box as thick as it is wide is filled.
    EXPECT_TRUE(escuro(e.imagem, 335, 75));
    // The diagonal leaning left runs from its top left to its bottom right.
    EXPECT_TRUE(escuro(e.imagem, 52, 221));
    EXPECT_TRUE(escuro(e.imagem, 147, 278));
    EXPECT_FALSE(escuro(e.imagem, 147, 222));
}

TEST(ZplLayout, ReversedFieldInvertsWhatIsUnderIt)
{
    const QByteArray base = "^XA^PW400^LL200^FO10,10^GB300,120,120^FS^FO30,30^%1A0N,80,80^FDHEH^FS^XZ";
    const auto brancosNaCaixa = [](const QImage &img) {
        int n = 0;
        for (int y = 12; y < 128; ++y)
            for (int x = 12; x < 308; ++x)
                n += !escuro(img, x, y);
        return n;
    };
    EXPECT_EQ(brancosNaCaixa(zpl::desenharZpl(QString::fromLatin1(base).arg(QString()).toLatin1()).imagem), 0);
    EXPECT_GT(brancosNaCaixa(zpl::desenharZpl(QString::fromLatin1(base).arg(QStringLiteral("FR^")).toLatin1()).imagem), 500);
}

TEST(ZplLayout, EscapesAndCharacterSetsGiveTheSameText)
{
    const QImage simples = zpl::desenharZpl(QStringLiteral("^XA^CI28^FO20,20^A0N,40,40^FDPeças [12]^FS^XZ").toUtf8()).imagem;
    // ^FH with the station's escapes, UTF-8 bytes escaped one by one.
    const QImage hex = zpl::desenharZpl("^XA^CI28^FO20,20^A0N,40,40^FH_^FDPe_C3_A7as _5B12_5D^FS^XZ").imagem;
    // A legacy label: Windows-1252 bytes under ^CI27.
    const QImage cp1252 = zpl::desenharZpl("^XA^CI27^FO20,20^A0N,40,40^FH_^FDPe\xe7" "as _5B12_5D^FS^XZ").imagem;
    const QImage outro = zpl::desenharZpl(QStringLiteral("^XA^CI28^FO20,20^A0N,40,40^FDPecas [12]^FS^XZ").toUtf8()).imagem;
    EXPECT_NE(outro, simples);
    EXPECT_EQ(hex, simples);
    EXPECT_EQ(cp1252, simples);
}

TEST(ZplLayout, WhatIsNotDrawnIsListedOnThePicture)
{
    const struct {
        QByteArray zpl;
        QStringList lista;
    } casos[] = {
        {"^XA^FO20,20^A0N,30,30^FDok^FS^XYZ1,2^FO20,60^IMR:LOGO.GRF^FS~QQ^XZ", {"^IM", "^XY", "~QQ"}},
        {"^XA^FO20,20^A0N,30,30^FDok^FS^XYZ^XYZ^XZ", {"^XY (2×)"}},
        // Printer settings and host queries change nothing on the picture.
        {"~SD15^XA^MNY^PR4^MD10~TA000^FO20,20^A0N,30,30^FDok^FS^PQ3^XZ~HS", {}},
        {"^XA^FO20,20^A0N,30,30^FDok^FS^XZ^XA^FO20,20^FDdois^FS^XZ", {"mais 1 etiqueta(s) no texto (só a primeira foi desenhada)"}},
        {"^XA^FO20,20^BXN,5,140^FDabc^FS^XZ", {"^BX qualidade 140 (só ECC 200 é desenhada)"}},
    };
    for (const auto &c : casos) {
        const zpl::EtiquetaDesenhada e = zpl::desenharZpl(c.zpl);
        EXPECT_EQ(e.naoDesenhado, c.lista) << c.zpl.toStdString();
        const QImage rotulo = e.imagem.copy(e.areaEtiqueta);
        if (c.lista.isEmpty()) {
            EXPECT_EQ(e.imagem.size(), e.areaEtiqueta.size()) << c.zpl.toStdString();
            continue;
        }
        // A band under the label carries the list, in red.
        ASSERT_GT(e.imagem.height(), e.areaEtiqueta.height()) << c.zpl.toStdString();
        int vermelhos = 0;
        for (int y = e.areaEtiqueta.height(); y < e.imagem.height(); ++y)
            for (int x = 0; x < e.imagem.width(); ++x) {
                const QRgb p = e.imagem.pixel(x, y);
                vermelhos += qRed(p) > qGreen(p) + 60;
            }
        EXPECT_GT(vermelhos, 50) << c.zpl.toStdString();
    }
    EXPECT_EQ(zpl::desenharZpl("^XA^PQ3^XZ").quantidade, 3);
}

TEST(ZplLayout, HostileInputStaysBounded)
{
    std::mt19937 gerador(24);
    QByteArray lixo(1 << 20, '\0');
    for (char &c : lixo)
        c = char(gerador() & 0xFF);
    QByteArray lixoZpl;  // bytes drawn from ZPL's own alphabet
    const QByteArray alfabeto = "^~XAZFODSBCQEGYLHPW0123456789,NRYx ";
    while (lixoZpl.size() < (1 << 20))
        lixoZpl += alfabeto[gerador() % alfabeto.size()];
    const struct {
        const char *nome;
        QByteArray zpl;
        bool limitado;  ///< whether some value must have been clamped
    } casos[] = {
        {"huge label and box", "^XA^PW99999999^LL99999999^FO0,0^GB99999999,99999999,99999999^FS^XZ", true},
        {"huge font", "^XA^FO10,10^A0N,32000,32000^FDHUGE^FS^XZ", true},
        {"huge block", "^XA^FO10,10^A0N,20,20^FB800,9999,0,L^FD" + QByteArray(200000, 'w').replace("wwww", "ww w") + "^FS^XZ", true},
        {"huge barcode", "^XA^FO0,0^BY10^BCN,99999,Y,N,N^FD" + QByteArray(2000, 'A') + "^FS^XZ", true},
        {"many fields", "^XA" + QByteArray("^FO1,1^A0N,20,20^FDx^FS").repeated(40000) + "^XZ", true},
        {"many barcodes", "^XA" + QByteArray("^FO1,1^BQN,2,10^FDQA,0123456789^FS").repeated(30000) + "^XZ", true},
        {"1 MiB of bytes", lixo, false},
        {"1 MiB of ZPL letters", lixoZpl, false},
        {"1 MiB of prefixes", QByteArray(1 << 20, '^'), false},
        {"an endless field", "^XA^FD" + QByteArray(1 << 20, 'x'), true},
    };
    for (const auto &c : casos) {
        zpl::OpcoesDesenho o;
        const zpl::EtiquetaDesenhada e = zpl::desenharZpl(c.zpl, o);
        ASSERT_FALSE(e.imagem.isNull()) << c.nome;
        EXPECT_LE(e.areaEtiqueta.width(), o.limites.ladoMaximo) << c.nome;
        EXPECT_LE(e.areaEtiqueta.height(), o.limites.ladoMaximo) << c.nome;
        EXPECT_LE(e.imagem.width(), o.limites.ladoMaximo) << c.nome;
        EXPECT_LE(e.imagem.height(), 2 * o.limites.ladoMaximo) << c.nome;
        if (c.limitado) {
            EXPECT_FALSE(e.limitados.isEmpty()) << c.nome;
        }
    }
}
