// Filling a ZPL layout with one result row: "<<COLUMN>>" and "<<UNICODE COLUMN>>".
//   input: column names ("|" between them), "\n", values ("|" between them; "i:", "d:",
//   "t:" and "n:" give an integer, a real, a date-time or a null), "\n", the template
//
// With -DTERVO_ZPL_ESCAPE_CHECK=ON it also checks that no "^" or "~" of a value
// reaches the printer's text as a command: values must then be escaped.
#include "Fuzz.h"

#include "U_EtiquetaZPL.h"

#include <QDateTime>

using namespace tervo;

namespace {

QVariant valor(const QString &texto)
{
    const QString resto = texto.mid(2);
    if (texto.startsWith(u"i:"))
        return resto.toLongLong();
    if (texto.startsWith(u"d:"))
        return resto.toDouble();
    if (texto.startsWith(u"t:"))
        return QDateTime::fromString(resto, Qt::ISODate);
    if (texto.startsWith(u"n:"))
        return QVariant();
    return texto;
}

[[maybe_unused]] qsizetype comandos(const QString &zpl) { return zpl.count(u'^') + zpl.count(u'~'); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype fimColunas = texto.indexOf(u'\n');
    const qsizetype fimValores = fimColunas < 0 ? -1 : texto.indexOf(u'\n', fimColunas + 1);
    if (fimValores < 0)
        return 0;
    const QStringList colunas = texto.left(fimColunas).split(u'|');
    QVector<QVariant> valores;
    for (const QString &v : texto.mid(fimColunas + 1, fimValores - fimColunas - 1).split(u'|'))
        valores << valor(v);
    const QString modelo = texto.mid(fimValores + 1);
    const QString zpl = PreencherModelo(modelo, colunas, valores);
    // Without values the layout keeps all its text but the placeholders.
    const QString vazio = PreencherModelo(modelo, colunas, QVector<QVariant>(valores.size(), QString()));
    FUZZ_CHECK(vazio.size() <= modelo.size());
#ifdef TERVO_ZPL_ESCAPE_CHECK
    FUZZ_CHECK(comandos(zpl) <= comandos(vazio));
#else
    (void)zpl;
#endif
    return 0;
}
