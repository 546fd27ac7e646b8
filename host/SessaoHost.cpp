#include "SessaoHost.h"

#include "Database.h"

#include <QList>

#include <utility>

namespace tervo::host {

void prepararSessao(const TervoDbHandle &handle, const HostOptions &o)
{
    db::Database session(QStringLiteral("tervo_host_session"));
    session.attach({handle.backend == TERVO_DB_SQLITE ? db::BackendKind::Sqlite : db::BackendKind::Postgres,
                    handle.connection, handle.user ? QString::fromUtf8(handle.user) : QString()});
    session.execute(QStringLiteral("BEGIN TERVO.SET_NLS_PARAMETERS; END;"), {});
    session.execute(QStringLiteral("BEGIN TERVO.PKG_TERVO.SET_EMPRESA(:empresa); END;"),
                    {{QStringLiteral("EMPRESA"), o.company}});
    session.execute(QStringLiteral("delete from tervo.tervo_session where name like '*BDE*%'"), {});
    QList<std::pair<QString, QString>> rows{
        std::pair{QStringLiteral("*BDE*LANGUAGE"), QString::number(o.language)},
        std::pair{QStringLiteral("*BDE*DEFAULT COMPANY"), QString::number(o.company)}};
    if (!o.line.isEmpty())
        rows << std::pair{QStringLiteral("*BDE*LINHA"), o.line};
    if (o.autostart)
        rows << std::pair{QStringLiteral("*BDE*INICIAR"), QStringLiteral("1")};
    int order = 1;
    for (const auto &[name, value] : rows)
        session.execute(QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values (:n, :c, :o)"),
                        {{QStringLiteral("N"), name}, {QStringLiteral("C"), value}, {QStringLiteral("O"), order++}});
}

} // namespace tervo::host
