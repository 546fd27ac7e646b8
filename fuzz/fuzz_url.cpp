// The database address plant IT writes: no password reaches a message.
#include "Fuzz.h"

#include "ConnectionUrl.h"

#include <QUrl>
#include <QUrlQuery>

using namespace tervo;
using namespace tervo::db;

namespace {

/// The password values libpq would take from a URI: the user part's and every
/// "password" query item's (keys and values are percent-decoded).
QStringList senhas(const QString &uri)
{
    const QUrl url(uri);
    QStringList out;
    if (!url.password().isEmpty())
        out << url.password(QUrl::FullyDecoded);
    for (const auto &[chave, valor] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (chave == u"password" && !valor.isEmpty())
            out << valor;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto url = ConnectionUrl::parse(texto);
    if (!url)
        return 0;
    if (url->kind == BackendKind::Sqlite) {
        FUZZ_CHECK(!url->target.isEmpty() && url->redacted() == texto);
        return 0;
    }
    FUZZ_CHECK(url->target == texto);
    // The redacted text, read the way libpq reads it, holds no password but "***".
    const QString redigido = url->redacted();
    for (const QString &s : senhas(redigido))
        FUZZ_CHECK(s == u"***");
    return 0;
}
