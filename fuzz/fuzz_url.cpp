// The database address plant IT writes: no password reaches a message.
//
// The passwords are taken from the raw input the way libpq takes them (the
// user part's, from its first ":" to the first "@", and every "password" query
// item's, raw and percent-decoded), and from libpq's own reading of it, not
// from the parser under test; none may appear in the redacted address or in
// the error libpq gives when it refuses the address.
#include "Fuzz.h"

#include "ConnectionUrl.h"

#include <QUrl>

#include <libpq-fe.h>

using namespace tervo;
using namespace tervo::db;

namespace {

struct Trecho {
    qsizetype de = 0, ate = 0;  ///< [de, ate) in the input
};

/// libpq's "%XX" decoding; "+" stays itself.
QString decodificar(const QString &s) { return QUrl::fromPercentEncoding(s.toUtf8()); }

/// Where libpq finds passwords in a postgresql:// URI.
std::vector<Trecho> senhasBrutas(const QString &uri)
{
    std::vector<Trecho> out;
    const qsizetype inicio = uri.indexOf(QLatin1String("://")) + 3;
    qsizetype p = inicio;
    while (p < uri.size() && uri[p] != u'@' && uri[p] != u'/')
        ++p;
    qsizetype resto = inicio;
    if (p < uri.size() && uri[p] == u'@') {
        const qsizetype doisPontos = uri.indexOf(u':', inicio);
        if (doisPontos >= 0 && doisPontos < p)
            out.push_back({doisPontos + 1, p});
        resto = p + 1;
    }
    const qsizetype interrogacao = uri.indexOf(u'?', resto);
    if (interrogacao < 0)
        return out;
    for (qsizetype de = interrogacao + 1; de <= uri.size();) {
        qsizetype ate = uri.indexOf(u'&', de);
        if (ate < 0)
            ate = uri.size();
        const qsizetype igual = uri.indexOf(u'=', de);
        if (igual >= 0 && igual < ate && decodificar(uri.mid(de, igual - de)) == u"password")
            out.push_back({igual + 1, ate});
        de = ate + 1;
    }
    return out;
}

/// libpq's reading: its error, if it refuses the address, and the password it takes.
QString lerComoLibpq(const QString &uri, QStringList &senhas)
{
    char *erro = nullptr;
    PQconninfoOption *opcoes = PQconninfoParse(uri.toUtf8().constData(), &erro);
    QString texto;
    if (erro) {
        texto = QString::fromUtf8(erro);
        PQfreemem(erro);
    }
    for (PQconninfoOption *o = opcoes; o && o->keyword; ++o)
        if (o->val && qstrcmp(o->keyword, "password") == 0)
            senhas << QString::fromUtf8(o->val);
    PQconninfoFree(opcoes);
    return texto;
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

    QStringList senhas;
    const QString erro = lerComoLibpq(url->target, senhas);
    QString semSenhas = texto;
    const std::vector<Trecho> trechos = senhasBrutas(texto);
    for (auto t = trechos.rbegin(); t != trechos.rend(); ++t) {
        const QString bruta = texto.mid(t->de, t->ate - t->de);
        senhas << bruta << decodificar(bruta);
        semSenhas.remove(t->de, t->ate - t->de);
    }
    QString redigido = url->redacted();
    redigido.remove(QStringLiteral("***"));
    const QString semSenhasDecodificado = decodificar(semSenhas);
    for (const QString &s : std::as_const(senhas)) {
        // A password that is also the text of some other part (a host, a user)
        // may rightly appear; any other never does.
        if (s.isEmpty() || s == u"***" || semSenhas.contains(s, Qt::CaseInsensitive)
            || semSenhasDecodificado.contains(s, Qt::CaseInsensitive))
            continue;
        FUZZ_CHECK(!redigido.contains(s, Qt::CaseInsensitive));
        FUZZ_CHECK(!erro.contains(s, Qt::CaseInsensitive));
    }
    return 0;
}
