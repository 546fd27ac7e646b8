#include "SessionScope.h"

#include "Nls.h"

namespace tervo::db {

QString sessionScopedTable(BackendKind kind, const QString &schema, const QString &table)
{
    if (schema != u"tervo" || (table != u"clausula_in" && table != u"tervo_session"))
        return {};
    // Qualified with the temporary schema: a shared table of the same name is never reached by mistake.
    return (kind == BackendKind::Postgres ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + table;
}

QString sessionScopeScript(BackendKind kind)
{
    if (kind == BackendKind::Sqlite) {
        // sessao_pacote holds what Oracle keeps in package state: the company and package variables.
        return QStringLiteral(
            "CREATE TEMP TABLE IF NOT EXISTS clausula_in (chave NUMERIC, numero NUMERIC, data TIMESTAMP, caracter TEXT);"
            "CREATE INDEX IF NOT EXISTS temp.ix_clausula_in_chave ON clausula_in (chave);"
            "CREATE TEMP TABLE IF NOT EXISTS tervo_session (name TEXT, c_value TEXT, n_value NUMERIC);"
            "CREATE TEMP TABLE IF NOT EXISTS sessao_pacote (nome TEXT PRIMARY KEY, valor);");
    }
    // The session's NLS settings as the dialect's routines read them (the same defaults SQLite's connection has).
    QString nls;
    for (const auto &[nome, valor] : configuracoesPostgres(NlsSessao()))
        nls += QStringLiteral(", set_config('%1', '%2', false)").arg(nome, QString(valor).replace(u'\'', QStringLiteral("''")));
    // Checked first rather than IF NOT EXISTS: a host's connection would print the server's notice.
    // Granted to all: the session may switch to the application role after it connects.
    // A read-only session (its role's default, or a standby) writes no scratch rows
    // and could not create their tables: it goes without them.
    return QStringLiteral("SELECT ") + nls.mid(2) + QStringLiteral(";\n") + QStringLiteral(
        "DO $$ BEGIN\n"
        "  IF current_setting('transaction_read_only') = 'on' THEN\n"
        "    RETURN;\n"
        "  END IF;\n"
        "  IF to_regclass('pg_temp.clausula_in') IS NULL THEN\n"
        "    CREATE TEMP TABLE clausula_in (chave numeric, numero numeric, data timestamp(0), caracter varchar(4000));\n"
        "    CREATE INDEX ON pg_temp.clausula_in (chave);\n"
        "    GRANT ALL ON pg_temp.clausula_in TO PUBLIC;\n"
        "  END IF;\n"
        "  IF to_regclass('pg_temp.tervo_session') IS NULL THEN\n"
        "    CREATE TEMP TABLE tervo_session (name varchar(4000), c_value varchar(4000), n_value numeric);\n"
        "    GRANT ALL ON pg_temp.tervo_session TO PUBLIC;\n"
        "  END IF;\n"
        "END $$");
}

} // namespace tervo::db
