#pragma once

#include "Dialect.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <variant>

namespace tervo::db {

/// What a result column holds, known even when the statement returned no rows:
/// PostgreSQL's column type, SQLite's declared type (Unknown for an expression).
enum class FieldKind { Unknown, Integer, Float, DateTime, Text, Blob, Boolean };

/// Rows of one statement, read whole so that no cursor holds the connection.
struct ResultSet {
    QStringList columns;
    QVector<FieldKind> kinds;  ///< one per column
    QVector<QVector<QVariant>> rows;
    qint64 rowsAffected = 0;
};

/// What the database layer counts, for the benchmarks. Relaxed atomics: cheap
/// to bump on every statement and readable from any thread at any time.
struct StatementCounters {
    std::atomic<quint64> executed{0};    ///< native statements run
    std::atomic<quint64> translated{0};  ///< Oracle texts translated (cache misses)
    std::atomic<quint64> prepared{0};    ///< native statements prepared (cache misses)
    std::atomic<quint64> commits{0};     ///< transactions committed, and writes run outside one
    std::atomic<quint64> roundTrips{0};  ///< waits for a server's answer (none for an in-process database)
};

/// A statement sent without waiting for its answer; `Backend::receive` collects it.
using Ticket = quint64;

/// One native connection. Not thread-safe: `Database` serialises every call.
/// Keeps a bounded cache of its prepared statements.
class Backend {
public:
    static constexpr std::size_t kCachedStatements = 256;

    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    /// Runs one prepared statement; `values` in placeholder order. Throws DatabaseError.
    virtual ResultSet execute(const PreparedStatement &stmt, const QVector<QVariant> &values) = 0;
    /// Runs native SQL text of one or more statements as it stands (schema set-up,
    /// transaction control); never text that comes from outside the program.
    virtual void executeScript(const QString &sql) = 0;
    /// The database user the session reports as USER.
    virtual QString sessionUser() = 0;
    /// Whether the open transaction already failed, so a COMMIT would only roll it back.
    virtual bool transactionFailed() const { return false; }
    /// Notes what the session has set up so far (company, formats, role), for `reconnect`.
    virtual void rememberSession() {}
    /// Opens the lost native connection again, within a bounded time, and re-runs
    /// the session's set-up on it: its temporary tables and what `rememberSession`
    /// noted. Throws ConnectionLost while the server cannot be reached.
    virtual void reconnect() {}
    /// Drops every cached prepared statement. Called wherever the connection is
    /// (re)opened: the server forgets a connection's statements with it.
    virtual void forgetStatements() = 0;
    /// Sends a statement whose answer is collected later by `receive`, so that
    /// statements which do not depend on each other share one wait for the
    /// server. Only inside a transaction: its end collects what was not.
    /// This default runs it at once, throws its error at once and keeps the answer.
    virtual Ticket send(const PreparedStatement &stmt, const QVector<QVariant> &values);
    /// The same for a single statement of native text (transaction control).
    virtual Ticket sendScript(const QString &sql);
    /// The answer of a sent statement; throws its error. Once per ticket.
    virtual ResultSet receive(Ticket ticket);
    /// Collects a sent statement and drops its answer, error included.
    void discard(Ticket ticket);
    /// Whether an error of any statement spoils the open transaction block, so a
    /// COMMIT may go out before the answers of the statements sent ahead of it.
    virtual bool errorSpoilsTransaction() const { return false; }
    /// Whether a BEGIN may go out unanswered: the session answered a moment
    /// ago and did not close since. Throws ConnectionLost when it is known gone.
    /// False after a pause, when only a BEGIN waited for tells a dead path.
    virtual bool beginMayGoUnanswered() { return false; }
    /// The last ticket given, and where a new connection's numbering goes on,
    /// so that a stale ticket never names another connection's statement.
    Ticket lastTicket() const { return m_lastTicket; }
    void continueTickets(Ticket after) { m_lastTicket = std::max(m_lastTicket, after); }
    /// Where this connection counts its work (the owning `Database`'s counters).
    void setCounters(StatementCounters *counters) { m_counters = counters; }

protected:
    void count(std::atomic<quint64> StatementCounters::*which)
    {
        if (m_counters)
            (m_counters->*which).fetch_add(1, std::memory_order_relaxed);
    }

    using Answer = std::variant<ResultSet, std::exception_ptr>;
    Ticket nextTicket() { return ++m_lastTicket; }
    /// Answers already read and not yet collected, by ticket.
    std::map<Ticket, Answer> m_answers;

private:
    StatementCounters *m_counters = nullptr;
    Ticket m_lastTicket = 0;
};

} // namespace tervo::db
