// Each barcode kind drawn from a real label is read back by an independent
// reader (zbarimg; dmtxread for Data Matrix, which zbarimg 0.23 does not read)
// to exactly the data the layout put in it.
#include "DesenhoZpl.h"
#include "Layouts.h"
#include "LeituraDeVolta.h"

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::testes;

namespace {

/// EAN-13's check digit, worked out here as the standard defines it.
QString comDigitoEan(const QString &doze)
{
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += doze[i].digitValue() * (i % 2 ? 3 : 1);
    return doze + QString::number((10 - soma % 10) % 10);
}

struct CasoCodigo {
    const char *nome;
    QByteArray zpl;
    int pontosPorMm;
    QString lido;  ///< zbarimg's "KIND:data"
};

} // namespace

TEST(ZplBarcode, EachKindReadsBackToItsData)
{
    if (programa(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const CasoCodigo casos[] = {
        {"Code 128, demo label 203 dpi", etiquetaCaixa203(), 8, QStringLiteral("CODE-128:00001007")},
        {"Code 128, demo label 300 dpi", etiquetaCaixa300(), 12, QStringLiteral("CODE-128:00001007")},
        {"Code 128 turned 90°", etiquetaCaixa203(QStringLiteral("^FO560,300^BY2^BCR,100,Y,N,N^FD00001007^FS")), 8,
         QStringLiteral("CODE-128:00001007")},
        {"Code 128 by ^FT", etiquetaCaixa203(QStringLiteral("^FT30,450^BY3^BCN,120,Y,N,N^FD00001007^FS")), 8,
         QStringLiteral("CODE-128:00001007")},
        {"Code 128 with subset invocations", etiquetaCaixa203(QStringLiteral("^FO30,330^BY3^BCN,120,Y,N,N^FD>;00001007^FS")), 8,
         QStringLiteral("CODE-128:00001007")},
        {"Code 128 of a value under ^FH", etiquetaCaixa203(QStringLiteral("^FO30,330^BY2^BCN,120,Y,N,N^FH_^FDA_5EB_7EC^FS")), 8,
         QStringLiteral("CODE-128:A^B~C")},
        {"EAN-13", etiquetaCaixa203(QStringLiteral("^FO30,330^BY3^BEN,120,Y,N^FD789100031001^FS")), 8,
         QStringLiteral("EAN-13:") + comDigitoEan(QStringLiteral("789100031001"))},
        {"EAN-13 300 dpi", etiquetaCaixa300(QStringLiteral("^FO45,495^BY4^BEN,180,Y,N^FD789100031001^FS")), 12,
         QStringLiteral("EAN-13:") + comDigitoEan(QStringLiteral("789100031001"))},
        {"Interleaved 2 of 5", etiquetaCaixa203(QStringLiteral("^FO30,330^BY3^B2N,120,Y,N,N^FD0012345678^FS")), 8,
         QStringLiteral("I2/5:0012345678")},
        {"Interleaved 2 of 5 at 2:1", etiquetaCaixa203(QStringLiteral("^FO30,330^BY3,2.0^B2N,120,Y,N,N^FD0012345678^FS")), 8,
         QStringLiteral("I2/5:0012345678")},
        {"Code 39", etiquetaCaixa203(QStringLiteral("^FO30,330^BY2^B3N,N,120,Y,N^FDCX-1007^FS")), 8,
         QStringLiteral("CODE-39:CX-1007")},
        {"Code 39 at 2.5:1", etiquetaCaixa300(QStringLiteral("^FO45,495^BY3,2.5^B3N,N,180,Y,N^FDCX-1007^FS")), 12,
         QStringLiteral("CODE-39:CX-1007")},
        {"QR", etiquetaCaixa203(QStringLiteral("^FO560,300^BQN,2,5^FDQA,CAIXA 00001007 LOTE 12^FS")), 8,
         QStringLiteral("QR-Code:CAIXA 00001007 LOTE 12")},
        {"QR 300 dpi, level H", etiquetaCaixa300(QStringLiteral("^FO800,480^BQN,2,6^FDHA,https://tervo.invalid/caixa/00001007^FS")), 12,
         QStringLiteral("QR-Code:https://tervo.invalid/caixa/00001007")},
    };
    for (const CasoCodigo &c : casos) {
        zpl::OpcoesDesenho o;
        o.pontosPorMm = c.pontosPorMm;
        const zpl::EtiquetaDesenhada e = zpl::desenharZpl(c.zpl, o);
        EXPECT_TRUE(e.naoDesenhado.isEmpty()) << c.nome << ": " << e.naoDesenhado.join(u';').toStdString();
        EXPECT_EQ(lerComZbar(e.imagem).join(u'|').toStdString(), c.lido.toStdString()) << c.nome;
    }
}

TEST(ZplBarcode, DataMatrixReadsBackWithLibdmtx)
{
    if (programa(QStringLiteral("dmtxread")).isEmpty())
        GTEST_SKIP() << "dmtxread (dmtx-utils) is not installed; zbarimg 0.23 does not read Data Matrix";
    const struct {
        QByteArray zpl;
        int pontosPorMm;
        QString dados;
    } casos[] = {
        {etiquetaCaixa203(QStringLiteral("^FO560,300^BXN,6,200^FDCAIXA 00001007 LOTE 12^FS")), 8, QStringLiteral("CAIXA 00001007 LOTE 12")},
        {etiquetaCaixa300(QStringLiteral("^FO800,480^BXN,9,200^FD0107891000310015^FS")), 12, QStringLiteral("0107891000310015")},
    };
    for (const auto &c : casos) {
        zpl::OpcoesDesenho o;
        o.pontosPorMm = c.pontosPorMm;
        const zpl::EtiquetaDesenhada e = zpl::desenharZpl(c.zpl, o);
        EXPECT_TRUE(e.naoDesenhado.isEmpty()) << e.naoDesenhado.join(u';').toStdString();
        EXPECT_EQ(lerComDmtx(e.imagem).join(u'|').toStdString(), c.dados.toStdString());
    }
}

TEST(ZplBarcode, DataLibzintRefusesIsListedNotDropped)
{
    // EAN-13 takes digits only: nothing to draw, and the picture says so.
    const zpl::EtiquetaDesenhada e = zpl::desenharZpl(etiquetaCaixa203(QStringLiteral("^FO30,330^BY3^BEN,120,Y,N^FDABCDEFGHIJKL^FS")));
    ASSERT_EQ(e.naoDesenhado.size(), 1);
    EXPECT_TRUE(e.naoDesenhado[0].startsWith(QStringLiteral("^BE ("))) << e.naoDesenhado[0].toStdString();
    EXPECT_GT(e.imagem.height(), e.areaEtiqueta.height());
}
