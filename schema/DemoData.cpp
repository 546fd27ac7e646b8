/*
 * Loads the built-in demonstration script into an empty database, with the label folder standing
 * in for the printer port. splitScript cuts the script into statements using the SQL tokenizer, so
 * semicolons inside literals or comments do not split it. Each statement then runs with
 * PORTA_IMPRESSORA bound to the folder's absolute path.
 */
#include "SchemaInstaller.h"

#include "Database.h"
#include "DbError.h"
#include "SqlTokenizer.h"

#include <QDir>
#include <QFile>

namespace tervo::schema {

namespace {

/// Statements of a script, split at semicolons outside literals and comments.
QStringList splitScript(const QString &text)
{
    QStringList out;
    QString current;
    for (const db::SqlToken &t : db::tokenizeSql(text)) {
        if (t.kind == db::SqlToken::Kind::Punct && t.text == u";") {
            // Blank pieces, such as the text between two adjacent semicolons, are dropped.
            if (!current.trimmed().isEmpty())
                out << current;
            current.clear();
            continue;
        }
        if (t.kind == db::SqlToken::Kind::Comment)
            continue;
        // Parameter tokens are rebuilt with their colon so the statement still binds the named
        // parameter; comment tokens were skipped above.
        current += t.kind == db::SqlToken::Kind::Param ? u':' + t.text : t.text;
    }
    // A last statement without a closing semicolon is still kept.
    if (!current.trimmed().isEmpty())
        out << current;
    return out;
}

} // namespace

void loadDemoData(db::Database &database, const QString &labelFolder)
{
    QFile f(QStringLiteral(":/tervo/schema/demo_data.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("dados de demonstração ausentes do programa"));
    QDir().mkpath(labelFolder);
    // The folder itself is the demo printer: every label lands there as a file.
    const QString port = QDir(labelFolder).absolutePath();
    database.transaction([&] {
        // The emptiness check runs inside the same transaction as the script, and its throw comes
        // before any script statement runs.
        const auto existing = database.execute(QStringLiteral("select count(*) n from tervo_fis.empresa"), {});
        if (!existing.rows.isEmpty() && existing.rows[0][0].toLongLong() > 0)
            throw db::Error(QStringLiteral("O banco de dados já tem empresas cadastradas; os dados de demonstração "
                                           "só são carregados num banco vazio."));
        for (const QString &stmt : splitScript(QString::fromUtf8(f.readAll())))
            database.execute(stmt, {{QStringLiteral("PORTA_IMPRESSORA"), port}});
    });
}

} // namespace tervo::schema
