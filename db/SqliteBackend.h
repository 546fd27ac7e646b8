#pragma once

#include "Backend.h"
#include "LruCache.h"
#include "ModeloFormato.h"
#include "Nls.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tervo::db {

/// SQLite connection with the Oracle functions and package routines the
/// station's statements call registered on it. Adopts a host's handle (not
/// owned) or owns one it opened.
class SqliteBackend final : public Backend {
public:
    SqliteBackend(sqlite3 *db, bool owned, QString user);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend &) = delete;
    SqliteBackend &operator=(const SqliteBackend &) = delete;

    /// Opens a database file; `create` makes a missing file, else it is an error.
    /// The file is put in WAL mode with synchronous=FULL (see `usarDiarioDuravel`).
    static std::unique_ptr<SqliteBackend> open(const QString &path, const QString &user, bool create = false);
    /// WAL journal with synchronous=FULL: one fsync per commit, and a commit
    /// survives a power cut. Only for a file the caller owns; an adopted
    /// handle keeps the mode its owner chose. Throws DatabaseError.
    static void usarDiarioDuravel(sqlite3 *db);
    /// The connection's journal mode and synchronous level, e.g. "wal, synchronous=FULL".
    static QString modoDiario(sqlite3 *db);

    BackendKind kind() const override { return BackendKind::Sqlite; }
    ResultSet execute(const PreparedStatement &stmt, const QVector<QVariant> &values) override;
    void executeScript(const QString &sql) override;
    QString sessionUser() override { return m_user; }
    void reconnect() override;
    void forgetStatements() override { m_statements.clear(); }
    sqlite3 *handle() const { return m_db; }

    /// What the routines need of the session besides its temporary tables
    /// (package state lives there, with the connection).
    struct SessionState {
        QString user;
        NlsSessao nls;  ///< what ALTER SESSION set; the connection keeps it across reconnections
        /// The session's date format compiled for TO_CHAR and TO_DATE without a model, kept
        /// while the format stays what it was compiled from (ALTER SESSION may change it).
        struct FormatoCompilado {
            QString texto;
            std::optional<ModeloData> saida;
            std::optional<ModeloEntrada> entrada[2];  ///< TO_DATE, TO_TIMESTAMP
            QRegularExpression expressao[2];
        };
        std::optional<FormatoCompilado> formato;
    };

private:
    struct Finalizer {
        void operator()(sqlite3_stmt *st) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;
    /// The cached statement for `text`, prepared now if it is not cached; nullptr
    /// for a text of only blanks and comments.
    sqlite3_stmt *statement(const QString &text);

    sqlite3 *m_db;
    bool m_owned;
    QString m_user;
    std::unique_ptr<SessionState> m_state;
    LruCache<QString, Statement> m_statements{kCachedStatements};  // by native text
};

} // namespace tervo::db
