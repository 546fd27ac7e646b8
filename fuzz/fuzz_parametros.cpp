// Named parameters of a Query's text: ":name" outside literals and comments,
// "::" a literal colon. The text's lines are the input's lines.
#include "Fuzz.h"

#include "DbError.h"
#include "Query.h"

using namespace tervo;

namespace {

QStringList nomes(const QStringList &linhas)
{
    db::Query q;
    q.SQL() = linhas;
    return q.ParamNames();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    db::Query q;
    q.SQL() = texto.split(u'\n');
    const QStringList n = q.ParamNames();
    for (const QString &nome : n) {
        FUZZ_CHECK(!nome.isEmpty() && nome == nome.toUpper() && n.count(nome) == 1);
        // Bound by name in any case.
        const QString minusculo = nome.toLower();
        q.ParamByName(minusculo.toUpper() == nome ? minusculo : nome) = 1;
        FUZZ_CHECK(q.ParamByName(nome) == QVariant(1));
    }
    // A name the text does not declare is an error, never a new slot.
    bool recusou = false;
    try {
        q.ParamByName(QStringLiteral("ZZ_NAO_DECLARADO"));
    } catch (const db::Error &) {
        recusou = true;
    }
    FUZZ_CHECK(recusou || n.contains(QStringLiteral("ZZ_NAO_DECLARADO")));
    // A comment or a doubled colon declares nothing, wherever the text left off.
    FUZZ_CHECK(nomes(q.SQL() + QStringList{QStringLiteral("-- :ZZ_COMENTARIO")}) == n);
    FUZZ_CHECK(nomes(q.SQL() + QStringList{QStringLiteral("/* :ZZ_COMENTARIO */")}) == n);
    FUZZ_CHECK(nomes(q.SQL() + QStringList{QStringLiteral(" ::ZZ_DUPLO")}) == n);
    return 0;
}
