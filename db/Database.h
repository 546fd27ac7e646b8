#pragma once

#include "Backend.h"
#include "LruCache.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace tervo::db {

/// A native connection handed over by a host: which backend it belongs to and
/// the handle itself (`sqlite3*` or `PGconn*`). `user` names the session user
/// for SQLite, which has none of its own.
struct NativeConnection {
    BackendKind kind;
    void *handle;
    QString user;
};

/// The database component queries bind to by name. One connection; every
/// statement from any thread runs under its lock, one at a time.
class Database {
public:
    explicit Database(QString databaseName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// The live database of that name (any letter case), or nullptr.
    static Database *find(const QString &databaseName);

    const QString &databaseName() const { return m_name; }

    /// The parameter list, one "NAME=value" line each.
    QStringList params() const;
    void setParams(const QStringList &lines);
    /// Value of a parameter (name in any case); empty when missing.
    QString paramValue(const QString &name) const;

    /// Adopts a host's open session; never logs in nor runs `afterConnect`.
    void attach(const NativeConnection &native);
    /// Adopts a backend made elsewhere (tests, tools).
    void attachBackend(std::unique_ptr<Backend> backend);
    /// Forgets the connection (closing it when this component opened it).
    void close();
    bool connected() const;
    BackendKind kind() const;

    /// Runs when this component opens a connection of its own, after it is up.
    std::function<void()> afterConnect;

    /// Runs Oracle SQL with named values (names in any case). Opens the
    /// component's own connection first when none is attached.
    ResultSet execute(const QString &sql, const QHash<QString, QVariant> &values);

    /// Sends Oracle SQL inside the open transaction without waiting for its
    /// answer, so that it shares the wait of the next statement waited for;
    /// `receive` collects it, or the transaction's end does (its error then
    /// fails the commit). 0 when it was not sent: no transaction is open, or
    /// the text is several native statements; then run it as usual.
    Ticket send(const QString &sql, const QHash<QString, QVariant> &values);
    /// The answer of a sent statement; throws its error.
    ResultSet receive(Ticket ticket);
    /// Whether a sent statement's answer is still to be collected (not by its transaction's end).
    bool awaiting(Ticket ticket) const;

    /// Runs `work` inside one transaction (a Transaction scope); rolls back and
    /// rethrows on failure.
    void transaction(const std::function<void()> &work);
    /// Native SQL text as it stands, for schema set-up.
    void executeScript(const QString &sql);

    /// The session's database user as USER reports it.
    QString sessionUser();

    /// Opens a lost connection again and re-runs the session's set-up on it
    /// (temporary tables, company, formats, role: what it had when adopted or
    /// opened). Never inside an open transaction. Throws ConnectionLost while
    /// the server cannot be reached.
    void reconnect();
    /// Reconnects a lost connection when its back-off allows; true when the
    /// connection is up. Statements do the same on their own.
    bool tryReconnect();
    /// Whether the connection was found lost and is not open again yet.
    bool connectionLost() const;
    /// What this component has run since it was made, over all its connections.
    struct Counts {
        quint64 executed = 0;    ///< native statements run
        quint64 translated = 0;  ///< Oracle texts translated
        quint64 prepared = 0;    ///< native statements prepared
        quint64 commits = 0;     ///< transactions committed, and writes run outside one
        quint64 roundTrips = 0;  ///< waits for the server's answer (none on SQLite)
    };
    /// Any thread, without waiting for the connection.
    Counts counts() const;

private:
    friend class Transaction;
    void openOwnConnection();
    /// The backend ready for a statement: opened when none, reconnected when
    /// lost and due, else ConnectionLost at once. Under m_mutex.
    Backend &ready();
    /// Runs `work` on the ready backend; a lost connection is noted for reconnection.
    void onBackend(const std::function<void(Backend &)> &work);
    void noteLost(const QString &cause);
    void reconnectLocked();
    /// Collects the statements sent in scopes deeper than `level`: throws the
    /// first error among them once all are in; `keep` false drops them, errors and all.
    void collectSent(int level, bool keep);
    /// Drops a sent statement's answer, whatever it was (none for ticket 0).
    void dropAnswer(Ticket ticket);
    QVector<QVariant> boundValues(const PreparedStatement &st, const QHash<QString, QVariant> &byName) const;
    /// Makes `backend` the connection, counting its work here.
    void adopt(std::unique_ptr<Backend> backend);
    /// The native statements of an Oracle text, translated once per text and backend.
    QVector<PreparedStatement> translated(const QString &sql, BackendKind kind);

    QString m_name;
    // Serialises the connection; recursive for afterConnect and for the statements
    // of a Transaction, which holds it for its whole scope.
    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<Backend> m_backend;
    int m_nivelTransacao = 0;  // open transaction and savepoints; guarded by m_mutex
    struct Sent {
        Ticket ticket;
        int level;  // the transaction scope it belongs to (m_nivelTransacao when sent)
    };
    QVector<Sent> m_sent;  // sent and not collected yet, in order; guarded by m_mutex
    Ticket m_lastTicket = 0;  // of connections gone, so that a new one's numbering goes on
    QStringList m_params;
    // A lost connection and its bounded back-off; guarded by m_mutex.
    bool m_lost = false;
    QString m_lostCause;
    std::chrono::steady_clock::time_point m_nextAttempt;
    std::chrono::milliseconds m_backoff{0};
    StatementCounters m_counters;
    struct Translation {
        BackendKind kind;
        QVector<PreparedStatement> statements;
    };
    LruCache<QString, Translation> m_translations{2 * Backend::kCachedStatements};  // guarded by m_mutex
};

} // namespace tervo::db
