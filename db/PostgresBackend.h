#pragma once

#include "Backend.h"
#include "LruCache.h"

#include <QByteArray>
#include <QByteArrayList>

#include <QList>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tervo::db {

/// libpq connection. Adopts a host's PGconn (not owned) or owns one it opened.
/// The Oracle functions and package routines live in the schema as functions.
class PostgresBackend final : public Backend {
public:
    PostgresBackend(pg_conn *conn, bool owned);
    ~PostgresBackend() override;
    PostgresBackend(const PostgresBackend &) = delete;
    PostgresBackend &operator=(const PostgresBackend &) = delete;

    /// Opens a connection from a libpq URI; the message never holds the password.
    static std::unique_ptr<PostgresBackend> open(const QString &uri, const QString &user = {},
                                                 const QString &password = {});

    BackendKind kind() const override { return BackendKind::Postgres; }
    ResultSet execute(const PreparedStatement &stmt, const QVector<QVariant> &values) override;
    /// In libpq's pipeline mode: the statement goes out now, its answer is read
    /// with the next one waited for.
    Ticket send(const PreparedStatement &stmt, const QVector<QVariant> &values) override;
    Ticket sendScript(const QString &sql) override;
    ResultSet receive(Ticket ticket) override;
    bool errorSpoilsTransaction() const override { return true; }
    bool beginMayGoUnanswered() override;
    void executeScript(const QString &sql) override;
    QString sessionUser() override;
    bool transactionFailed() const override;
    void rememberSession() override;
    void reconnect() override;
    void forgetStatements() override;
    pg_conn *handle() const { return m_conn; }

private:
    struct OnTheWay {
        Ticket ticket;
        bool commit;     // a COMMIT, whose "ROLLBACK" status means the block had failed
        QByteArray key;  // the prepared statement's cache key (none for a script)
    };
    /// Throws ConnectionLost when the last failure left the connection broken.
    void checkConnection(const QString &message) const;
    void setSocketTimeouts() const;
    /// Prepares `sql` with the parameter types `types` (0: the server infers
    /// it) under a new name; a parameter the server cannot type is taken as text.
    QByteArray prepare(const QByteArray &sql, std::vector<unsigned int> types);
    /// Deallocates the statements the cache pushed out, when no transaction
    /// block could be spoiled by a failure.
    void deallocateDropped();
    /// The name of the prepared statement for `key`, preparing it when new.
    QByteArray preparedName(const QByteArray &sql, const QByteArray &key, const std::vector<unsigned int> &types);
    void startSending();
    /// Notes a statement sent (or its failure to go out: thrown).
    void sent(bool ok, OnTheWay w);
    /// After a prepared statement failed: the cache forgets what the server no longer has.
    bool forgetFailed(pg_result *r, const QByteArray &key);
    /// Before a statement of its own: throws the block's first error when the
    /// block is spoilt, ConnectionLost when the session was given up.
    void checkUsable();
    void answered() { m_lastAnswer = std::chrono::steady_clock::now(); }
    /// Reads every answer on the way, in order, into the kept answers: one wait.
    void readOnTheWay();
    /// The connection broke: what was on the way is lost with it.
    void abandonOnTheWay(const QString &cause);

    pg_conn *m_conn;
    bool m_owned;
    QList<std::pair<QByteArray, QByteArray>> m_sessionSettings;  // name, value; the role last
    // Statement names by native text and parameter types. A text bound with
    // other types is another statement: the server fixes the types when it prepares.
    LruCache<QByteArray, QByteArray> m_statements{kCachedStatements};
    QByteArrayList m_dropped;  // names pushed out of the cache, still on the server
    std::deque<OnTheWay> m_onTheWay;  // sent, answers not read yet, in order
    // The first error of the open transaction block, read with a sent statement's
    // answer: what a later statement in the spoilt block reports instead of the
    // server's "current transaction is aborted".
    std::exception_ptr m_blockError;
    // Pipeline mode could not be left: the session is given up as lost.
    bool m_spoilt = false;
    std::chrono::steady_clock::time_point m_lastAnswer;  // when the server last answered
    // Names unique on the connection, which a host may share among several components.
    QByteArray m_namePrefix;
    quint64 m_nextName = 0;
};

} // namespace tervo::db
