// A label layout drawn before any box prints it: filled as a box's label is,
// with sample values or the line's last box, at the resolution chosen.
#include "LeituraDeVolta.h"
#include "LinhaTorfresma.h"

#include "Cp1252.h"
#include "FormatSettings.h"
#include "JanelaPreviaLayout.h"
#include "U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

using namespace tervo;

namespace {

// The answer the station sends when it accepts a box; the controller exchange in the second test
// must get exactly this before the label is checked.
const QString aceita = QStringLiteral("200: Transação OK");

class LayoutPreviewTest : public test::EstacaoTorfresmaTest {
protected:
    /// The preview window opened from the station window on the Torfresma line.
    TF_PreviaLayout *abrir()
    {
        if (!window) {
            window = std::make_unique<TF_ProducaoAutomatizada>();
            window->show();
            if (!window->selecionarLinha(1))
                return nullptr;
        }
        // Each call clicks the button again, so after the preview is closed the next call opens a
        // fresh preview.
        window->btnPreviaLayout->click();
        return qobject_cast<TF_PreviaLayout *>(window->janelaPrevia());
    }
    static void escolher(QComboBox *combo, const QVariant &valor)
    {
        // The item is found by its data, not its displayed text. A miss is a fatal failure, but it
        // returns only from this helper, so the caller goes on with the combo unchanged.
        const int i = combo->findData(valor);
        ASSERT_GE(i, 0) << valor.toString().toStdString();
        combo->setCurrentIndex(i);
    }
};

// One row per entry of the resolution combo: its data code, the expected image width in dots, and
// the dots per mm the origin label must show.
struct Resolucao {
    const char *codigo;
    int largura;  ///< the layout's ^PW at that resolution
    int pontosPorMm;
};

} // namespace

TEST_P(LayoutPreviewTest, TheDemoLayoutWithSampleValuesAtEachResolution)
{
    if (testes::programa(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    TF_PreviaLayout *previa = abrir();
    ASSERT_NE(previa, nullptr);
    escolher(previa->cbLayout, 1.0);
    // Each width divided by its dots per mm gives the same 101.5 mm (812/8, 1218/12, 2436/24), so
    // only the resolution changes between rows.
    const Resolucao resolucoes[] = {{"1", 812, 8}, {"2", 1218, 12}, {"3", 2436, 24}};
    for (const Resolucao &r : resolucoes) {
        SCOPED_TRACE(r.codigo);
        escolher(previa->cbResolucao, QString::fromLatin1(r.codigo));
        // The ZPL is read again after each resolution change, since the template differs per
        // resolution.
        const QString zpl = QString::fromUtf8(previa->zpl());
        // The template filled with the sample record through the layout's own SQL.
        EXPECT_TRUE(zpl.contains(QStringLiteral("^PW%1").arg(r.largura))) << zpl.left(40).toStdString();
        EXPECT_TRUE(zpl.contains(QStringLiteral("Frigorífico Vale Verde Ltda"))) << zpl.toStdString();
        EXPECT_TRUE(zpl.contains(QStringLiteral("^FD12345678^FS"))) << zpl.toStdString();
        // No "<<" left means every placeholder in the template was replaced.
        EXPECT_FALSE(zpl.contains(QStringLiteral("<<"))) << zpl.toStdString();
        EXPECT_TRUE(previa->naoDesenhado().isEmpty()) << previa->naoDesenhado().join(u',').toStdString();
        ASSERT_FALSE(previa->imagem().isNull());
        EXPECT_EQ(previa->imagem().width(), r.largura);
        // The rendered image is decoded with zbarimg, which is why the test skips when that
        // program is absent.
        EXPECT_EQ(testes::lerComZbar(previa->imagem()), QStringList{QStringLiteral("CODE-128:12345678")});
        EXPECT_TRUE(previa->lblOrigem->text().contains(QStringLiteral("%1 pontos/mm").arg(r.pontosPorMm)))
            << previa->lblOrigem->text().toStdString();
        EXPECT_TRUE(previa->lblOrigem->text().contains(QStringLiteral("exemplo"))) << previa->lblOrigem->text().toStdString();
    }
}

TEST_P(LayoutPreviewTest, FilledWithTheLinesLastBoxWhenThereIsOne)
{
    if (testes::programa(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // Product 1234 is padded to 9 digits and pre-label 56789 to 10, followed by the gross weight
    // of 25340 g.
    const QByteArray caixa = toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                                      + CompletaZerosEsquerda(QStringLiteral("56789"), 10) + QStringLiteral("R1012%25340g"));
    ASSERT_EQ(answer(controller, caixa), aceita);
    // Exactly one label must reach the loopback printer; its bytes are the reference for the
    // weight and piece texts below.
    ASSERT_TRUE(printer.waitFor(1));
    // Only one box was weighed, so the highest box number is that box.
    const QString numero = scalar(QStringLiteral("select max(numero_caixa) from tervo_pcp.lote_entrada")).toString();
    ASSERT_FALSE(numero.isEmpty());
    TF_PreviaLayout *previa = abrir();
    ASSERT_NE(previa, nullptr);
    escolher(previa->cbLayout, 1.0);
    escolher(previa->cbResolucao, QStringLiteral("1"));
    // The box's number and net weight, as its own label has them.
    const QByteArray impressa = printer.received().first();
    // The 20 bytes from the net weight caption carry its value, so the preview must show the same
    // text the printed label had.
    const QByteArray peso = impressa.mid(impressa.indexOf("Peso líquido: "), 20);
    ASSERT_FALSE(peso.isEmpty());
    EXPECT_TRUE(previa->zpl().contains(peso)) << peso.toStdString() << "\n" << previa->zpl().toStdString();
    EXPECT_TRUE(previa->zpl().contains("^FD" + numero.toUtf8() + "^FS")) << previa->zpl().toStdString();
    EXPECT_EQ(testes::lerComZbar(previa->imagem()), QStringList{QStringLiteral("CODE-128:") + numero});
    EXPECT_TRUE(previa->lblOrigem->text().contains(numero)) << previa->lblOrigem->text().toStdString();
    for (const char *campo : {"Peso bruto: ", "Peças: "}) {
        const QByteArray texto = impressa.mid(impressa.indexOf(campo), 20);
        EXPECT_TRUE(previa->zpl().contains(texto)) << texto.toStdString() << "\n" << previa->zpl().toStdString();
    }
    // Closed so that the next abrir builds a new preview, whose layout list includes layout 8
    // inserted below.
    previa->close();
    // A layout that prints the label record's own pieces and gross weight shows
    // them as the box's label would have them, not as its lot entry does.
    exec(QStringLiteral("insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql, "
                        "layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) values (8, 'Do registro', 1, 1, "
                        "14, 'select :QUANTIDADE quantidade, :PESO_BRUTO peso_bruto, :PESO_LIQUIDO peso_liquido from dual', "
                        "'^XA^FO20,20^A0N,30,30^FD<<QUANTIDADE>>|<<PESO_BRUTO>>|<<PESO_LIQUIDO>>^FS^XZ', '^XA^XZ', '^XA^XZ')"));
    previa = abrir();
    ASSERT_NE(previa, nullptr);
    escolher(previa->cbLayout, 8.0);
    escolher(previa->cbResolucao, QStringLiteral("1"));
    // The 25340 g box appears as 24,79 in both weight fields, with a comma decimal, and 0 pieces.
    EXPECT_TRUE(previa->zpl().contains("^FD0|24,79|24,79^FS")) << previa->zpl().toStdString();
}

TEST_P(LayoutPreviewTest, WhatTheDrawingLeavesOutIsListed)
{
    // Layout 7's template uses ^QZ, a command the preview cannot draw, alongside an explicit
    // ^PW400.
    exec(QStringLiteral("insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql, "
                        "layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) values (7, 'Com comando novo', 1, 1, "
                        "14, 'select :NUMERO_CAIXA numero_caixa from dual', "
                        "'^XA^PW400^LL200^FO20,20^A0N,30,30^FD<<NUMERO_CAIXA>>^FS^QZ9^XZ', '^XA^XZ', '^XA^XZ')"));
    TF_PreviaLayout *previa = abrir();
    ASSERT_NE(previa, nullptr);
    escolher(previa->cbLayout, 7.0);
    escolher(previa->cbResolucao, QStringLiteral("1"));
    // Only ^QZ is reported, and the drawing still follows ^PW400 for its width.
    EXPECT_EQ(previa->naoDesenhado(), QStringList{QStringLiteral("^QZ")});
    EXPECT_TRUE(previa->lblOrigem->text().contains(QStringLiteral("^QZ"))) << previa->lblOrigem->text().toStdString();
    EXPECT_EQ(previa->imagem().width(), 400);
}

// Every test runs once for each backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, LayoutPreviewTest, TERVO_BACKENDS);
