// Named parameters of a Query's text: ":name" outside literals and comments,
// "::" a literal colon. The text's lines are the input's lines.
#include "Fuzz.h"

#include "DbError.h"
#include "Query.h"

#include <QSet>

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
    QSet<QString> vistos;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QString &nome = n[i];
        FUZZ_CHECK(!nome.isEmpty() && nome == nome.toUpper());
        FUZZ_CHECK(!vistos.contains(nome));
        vistos.insert(nome);
        // Bound by name in any case. (Each binding reads the whole text again:
        // a few names show it, all of a long text's would cost quadratic time.)
        if (i < 4 || i == n.size() - 1) {
            const QString minusculo = nome.toLower();
            q.ParamByName(minusculo.toUpper() == nome ? minusculo : nome) = 1;
            FUZZ_CHECK(q.ParamByName(nome) == QVariant(1));
        }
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
    // Nor does a literal (put first, where no literal or comment the text
    // leaves open can swallow its quotes).
    FUZZ_CHECK(nomes(QStringList{QStringLiteral("select ':ZZ_LITERAL', 'a'':ZZ_X''b' from dual -- :ZZ_C")} + q.SQL()) == n);
    return 0;
}
