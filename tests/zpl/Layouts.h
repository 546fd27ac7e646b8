#pragma once
// The demo plant's box labels as the station sends them (filled with a box's
// values), at 203 and 300 dpi, and the same labels with other barcodes.

#include <QByteArray>
#include <QString>

namespace tervo::testes {

/// The demo box label at 8 dots/mm with the barcode line `codigo` (its ^FO included).
inline QByteArray etiquetaCaixa203(const QString &codigo = QStringLiteral("^FO30,330^BY3^BCN,120,Y,N,N^FD00001007^FS"))
{
    return (QStringLiteral("^XA^CI28^PW812^LL609\n"
                           "^FO30,30^A0N,36,36^FDFRIGORÍFICO TERVO LTDA^FS\n"
                           "^FO30,75^A0N,24,24^FDSIF 1234^FS\n"
                           "^FO30,120^A0N,48,48^FD1234 PICANHA BOVINA RESFRIADA^FS\n"
                           "^FO30,190^A0N,30,30^FDPeso líquido: 25,34 kg   Peso bruto: 26,14 kg^FS\n"
                           "^FO30,235^A0N,30,30^FDProdução: 15/12/2026   Validade: 14/01/2027^FS\n"
                           "^FO30,280^A0N,30,30^FDPeças: 12^FS\n")
            + codigo + QStringLiteral("\n^XZ"))
        .toUtf8();
}

/// The demo box label at 12 dots/mm.
inline QByteArray etiquetaCaixa300(const QString &codigo = QStringLiteral("^FO45,495^BY4^BCN,180,Y,N,N^FD00001007^FS"))
{
    return (QStringLiteral("^XA^CI28^PW1218^LL914\n"
                           "^FO45,45^A0N,54,54^FDFRIGORÍFICO TERVO LTDA^FS\n"
                           "^FO45,112^A0N,36,36^FDSIF 1234^FS\n"
                           "^FO45,180^A0N,72,72^FD1234 PICANHA BOVINA RESFRIADA^FS\n"
                           "^FO45,285^A0N,45,45^FDPeso líquido: 25,34 kg   Peso bruto: 26,14 kg^FS\n"
                           "^FO45,352^A0N,45,45^FDProdução: 15/12/2026   Validade: 14/01/2027^FS\n"
                           "^FO45,420^A0N,45,45^FDPeças: 12^FS\n")
            + codigo + QStringLiteral("\n^XZ"))
        .toUtf8();
}

/// The demo rejected-box label at 8 and 12 dots/mm (a ^FB block of the message).
inline QByteArray etiquetaRejeitada203()
{
    return QStringLiteral("^XA^CI28^PW812^LL406\n"
                          "^FO30,30^A0N,40,40^FDCAIXA REJEITADA^FS\n"
                          "^FO30,90^A0N,26,26^FB750,4,0,L^FDERROR_0011: Peso fora da faixa permitida para o produto 1234 "
                          "(mínimo 10,000 kg, máximo 30,000 kg)^FS\n"
                          "^FO30,220^A0N,24,24^FD#0000056789#025340#^FS\n"
                          "^FO30,260^A0N,24,24^FD15/12/2026 11:39:03  Reg. 1007^FS\n"
                          "^XZ")
        .toUtf8();
}

inline QByteArray etiquetaRejeitada300()
{
    return QStringLiteral("^XA^CI28^PW1218^LL609\n"
                          "^FO45,45^A0N,60,60^FDCAIXA REJEITADA^FS\n"
                          "^FO45,135^A0N,39,39^FB1125,4,0,L^FDERROR_0011: Peso fora da faixa permitida para o produto 1234 "
                          "(mínimo 10,000 kg, máximo 30,000 kg)^FS\n"
                          "^FO45,330^A0N,36,36^FD#0000056789#025340#^FS\n"
                          "^FO45,390^A0N,36,36^FD15/12/2026 11:39:03  Reg. 1007^FS\n"
                          "^XZ")
        .toUtf8();
}

} // namespace tervo::testes
