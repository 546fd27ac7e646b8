/*
 * Reads the numeric code out of a box message and maps it to a row tone and its legend colour:
 * code 5 is yellow, any other code from 1 to 9999 is red, and 0 has no colour.
 */
#include "CodigoMensagem.h"

#include "FormatSettings.h"

namespace tervo {

int codigoDaMensagem(const QVariant &mensagem)
{
    if (db::isNullValue(mensagem))
        return 0;
    const QString texto = mensagem.toString().trimmed();
    if (!texto.contains(QLatin1String("ERROR")))
        return 0;
    bool ok = false;
    // The code is taken from the characters at positions 6 to 9 of the trimmed text.
    const int codigo = texto.mid(6, 4).toInt(&ok);
    return ok ? codigo : 0;
}

TomMensagem tomDoCodigo(int codigo)
{
    if (codigo == 5)
        return TomMensagem::CaixaUsada;
    if (codigo >= 1 && codigo <= 9999)
        return TomMensagem::ErroGeral;
    return TomMensagem::Nenhum;
}

QColor corDoTom(TomMensagem tom)
{
    switch (tom) {
    case TomMensagem::ErroGeral:
        return QColor(255, 117, 117);
    case TomMensagem::CaixaUsada:
        return QColor(255, 255, 128);
    default:
        return {};
    }
}

} // namespace tervo
