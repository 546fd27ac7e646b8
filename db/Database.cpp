/*
 * Implements the named database component. A process-wide registry lets callers find each instance
 * by name. Each instance owns one Backend behind a recursive mutex, and opens its own connection
 * from its parameters or the environment when nothing is attached. Oracle SQL is translated once
 * per text and backend kind, bound by upper-cased name and run through onBackend, which marks the
 * connection lost on ConnectionLost; ready() then reconnects after a doubling back-off, but never
 * inside a transaction. Sent statements are kept with their transaction level so that a scope's
 * end can collect them, and ticket numbers go on across connections.
 */
#include "Database.h"

#include "ConnectionUrl.h"
#include "DbError.h"
#include "PostgresBackend.h"
#include "SqliteBackend.h"
#include "Transaction.h"

#include <QProcessEnvironment>

#include <sqlite3.h>
#include <libpq-fe.h>

#include <algorithm>
#include <vector>

namespace tervo::db {

namespace {
// Instances may be made, destroyed and looked up from different threads, so every touch of
// g_registry takes this lock.
std::mutex g_registryMutex;  // guards g_registry
std::vector<Database *> g_registry;

// The first attempt follows the loss at once (a restarted server is often
// back already); each failure doubles the wait, up to the bound.
constexpr std::chrono::milliseconds kFirstBackoff{250}, kMaxBackoff{4000};
} // namespace

Database::Database(QString databaseName) : m_name(std::move(databaseName))
{
    std::lock_guard lock(g_registryMutex);
    g_registry.push_back(this);
}

Database::~Database()
{
    std::lock_guard lock(g_registryMutex);
    // Removes every entry holding this pointer, so find never returns a destroyed instance.
    std::erase(g_registry, this);
}

Database *Database::find(const QString &databaseName)
{
    std::lock_guard lock(g_registryMutex);
    // When two live instances share a name in different case, the one registered first wins.
    for (Database *db : g_registry)
        if (db->m_name.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

QStringList Database::params() const
{
    std::lock_guard lock(m_mutex);
    return m_params;
}

void Database::setParams(const QStringList &lines)
{
    std::lock_guard lock(m_mutex);
    m_params = lines;
}

QString Database::paramValue(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    for (const QString &line : m_params) {
        // Only the name is trimmed: "SERVER NAME = x" matches "server name", but its value keeps
        // the leading space, " x". The first matching line wins.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::attach(const NativeConnection &native)
{
    if (!native.handle)
        throw Error(QStringLiteral("Conexão do banco de dados inválida"));
    std::lock_guard lock(m_mutex);
    // A host's session carries no transaction or loss known to this component, so both are reset.
    m_nivelTransacao = 0;
    m_lost = false;
    if (native.kind == BackendKind::Sqlite)
        adopt(std::make_unique<SqliteBackend>(static_cast<sqlite3 *>(native.handle), false, native.user));
    else if (native.kind == BackendKind::Postgres)
        adopt(std::make_unique<PostgresBackend>(static_cast<PGconn *>(native.handle), false));
    else
        throw Error(QStringLiteral("Tipo de conexão do banco de dados desconhecido"));
}

void Database::attachBackend(std::unique_ptr<Backend> backend)
{
    std::lock_guard lock(m_mutex);
    adopt(std::move(backend));
    m_nivelTransacao = 0;
    m_lost = false;
}

void Database::adopt(std::unique_ptr<Backend> backend)
{
    // Tickets sent on the old backend cannot be collected on the new one. The high-water mark
    // carries over: if the old backend's last ticket was 41, the new backend's next ticket is 42.
    m_sent.clear();
    if (m_backend)
        m_lastTicket = std::max(m_lastTicket, m_backend->lastTicket());
    m_backend = std::move(backend);
    if (m_backend) {
        m_backend->continueTickets(m_lastTicket);
        m_backend->setCounters(&m_counters);
        m_backend->forgetStatements();  // a connection new to this component: nothing of it is known
    }
}

Database::Counts Database::counts() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    return {m_counters.executed.load(relaxed), m_counters.translated.load(relaxed),
            m_counters.prepared.load(relaxed), m_counters.commits.load(relaxed),
            m_counters.roundTrips.load(relaxed)};
}

QVector<PreparedStatement> Database::translated(const QString &sql, BackendKind kind)
{
    // An entry translated for the other backend kind counts as a miss and is translated again.
    if (const Translation *t = m_translations.find(sql); t && t->kind == kind)
        return t->statements;
    QVector<PreparedStatement> statements = prepareStatements(sql, kind);
    m_counters.translated.fetch_add(1, std::memory_order_relaxed);
    m_translations.insert(sql, {kind, statements});
    return statements;
}

void Database::close()
{
    std::lock_guard lock(m_mutex);
    // Keeps the ticket high-water mark so that a later connection's tickets never repeat this
    // one's.
    if (m_backend)
        m_lastTicket = std::max(m_lastTicket, m_backend->lastTicket());
    m_backend.reset();
    m_sent.clear();
    m_nivelTransacao = 0;
    m_lost = false;
}

bool Database::connected() const
{
    std::lock_guard lock(m_mutex);
    return m_backend != nullptr;
}

BackendKind Database::kind() const
{
    std::lock_guard lock(m_mutex);
    if (!m_backend)
        throw Error(QStringLiteral("Banco de dados %1 não conectado").arg(m_name));
    return m_backend->kind();
}

void Database::openOwnConnection()
{
    // Settings of an installation: the parameter list first, then the environment.
    QString server = paramValue(QStringLiteral("SERVER NAME"));
    const auto env = QProcessEnvironment::systemEnvironment();
    // The parameter list wins; the environment is read only when SERVER NAME is empty, and an
    // empty or malformed address ends in DatabaseError.
    if (server.isEmpty())
        server = env.value(QStringLiteral("TERVO_DATABASE_URL"));
    const auto url = ConnectionUrl::parse(server);
    if (!url)
        throw DatabaseError(QStringLiteral("Banco de dados %1 sem endereço de conexão (SERVER NAME)").arg(m_name));
    const QString user = paramValue(QStringLiteral("USER NAME"));
    if (url->kind == BackendKind::Sqlite) {
        adopt(SqliteBackend::open(url->target, user));
    } else {
        QString password = paramValue(QStringLiteral("PASSWORD"));
        auto backend = PostgresBackend::open(url->target, user, password);
        // Overwrites this local copy of the password once the backend has been opened with it.
        password.fill(u'\0');
        adopt(std::move(backend));
    }
    m_lost = false;
    // afterConnect may run statements of its own: m_backend is already set, so ready() does not
    // open again, and the recursive mutex lets them in. rememberSession runs only after success so
    // that reconnect replays a complete set-up. On failure the backend is dropped and the next
    // statement opens it anew.
    if (afterConnect) {
        try {
            afterConnect();
            m_backend->rememberSession();
        } catch (...) {
            m_backend.reset();
            throw;
        }
    }
}

Backend &Database::ready()
{
    if (!m_backend)
        openOwnConnection();
    // A lost connection throws at once inside a transaction or before its back-off is due;
    // otherwise one reconnect is attempted.
    if (m_lost) {
        // The statements of a transaction begun on the lost session cannot go on another.
        if (m_nivelTransacao > 0)
            throw ConnectionLost(m_lostCause);
        if (std::chrono::steady_clock::now() < m_nextAttempt)
            throw ConnectionLost(m_lostCause);
        reconnectLocked();
    }
    return *m_backend;
}

void Database::onBackend(const std::function<void(Backend &)> &work)
{
    // A ConnectionLost thrown by ready() itself has already updated the loss state in
    // reconnectLocked; only a loss during work is noted here.
    Backend &backend = ready();
    try {
        work(backend);
    } catch (const ConnectionLost &e) {
        noteLost(e.message());
        throw;
    }
}

void Database::noteLost(const QString &cause)
{
    // Only the first loss resets the schedule, so the first attempt may follow at once; later
    // losses keep the running back-off and only update the cause.
    if (!m_lost) {
        m_lost = true;
        m_backoff = kFirstBackoff;
        m_nextAttempt = std::chrono::steady_clock::now();
    }
    m_lostCause = cause;
}

void Database::reconnectLocked()
{
    if (m_nivelTransacao > 0)
        throw Error(QStringLiteral("Reconexão com uma transação aberta"));
    try {
        m_sent.clear();  // the old session's, gone with it
        m_backend->reconnect();
    } catch (const Error &e) {
        // Not back yet (or its set-up failed): the next attempt waits longer.
        m_lost = true;
        // A ConnectionLost message is kept as it is; any other failure, such as a failed set-up,
        // gets the "no connection" prefix.
        m_lostCause = dynamic_cast<const ConnectionLost *>(&e) ? e.message()
                                                               : QStringLiteral("Sem conexão com o banco de dados: ") + e.message();
        // The clamp covers a back-off still at 0 when reconnect() is called without a prior
        // noteLost. Successive failures wait 250, 500, 1000, 2000, then 4000 ms each time.
        m_backoff = std::clamp(m_backoff, kFirstBackoff, kMaxBackoff);
        m_nextAttempt = std::chrono::steady_clock::now() + m_backoff;
        m_backoff = std::min(m_backoff * 2, kMaxBackoff);
        throw ConnectionLost(m_lostCause);
    }
    m_lost = false;
    m_lostCause.clear();
}

void Database::reconnect()
{
    std::lock_guard lock(m_mutex);
    if (!m_backend)
        throw Error(QStringLiteral("Banco de dados %1 não conectado").arg(m_name));
    reconnectLocked();
}

bool Database::tryReconnect()
{
    std::lock_guard lock(m_mutex);
    // With no backend, this returns false; with a backend that is not lost, it returns true
    // without trying anything.
    if (!m_backend || !m_lost)
        return m_backend != nullptr;
    if (m_nivelTransacao > 0 || std::chrono::steady_clock::now() < m_nextAttempt)
        return false;
    try {
        reconnectLocked();
    } catch (const ConnectionLost &) {
        return false;
    }
    return true;
}

bool Database::connectionLost() const
{
    std::lock_guard lock(m_mutex);
    return m_lost;
}

QVector<QVariant> Database::boundValues(const PreparedStatement &st, const QHash<QString, QVariant> &byName) const
{
    QVector<QVariant> bound;
    bound.reserve(st.parameters.size());
    for (const QString &name : st.parameters)
        bound.push_back(byName.value(name));
    for (const ParametroDerivado &d : st.derivados)
        bound[d.posicao] = valorDerivado(d, bound[d.posicao]);
    return bound;
}

namespace {
QHash<QString, QVariant> byUpperName(const QHash<QString, QVariant> &values)
{
    // When two keys differ only in case, one of them overwrites the other, and which one is not
    // defined.
    QHash<QString, QVariant> byName;  // names match without regard to case
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        byName.insert(it.key().toUpper(), it.value());
    return byName;
}
} // namespace

ResultSet Database::execute(const QString &sql, const QHash<QString, QVariant> &values)
{
    std::lock_guard lock(m_mutex);
    const BackendKind kind = ready().kind();
    const QVector<PreparedStatement> statements = translated(sql, kind);
    const QHash<QString, QVariant> byName = byUpperName(values);
    ResultSet last;
    // A text that translates into several native statements runs them in order. Only the last
    // one's rows are returned, and an error stops the rest.
    for (const PreparedStatement &st : statements) {
        const QVector<QVariant> bound = boundValues(st, byName);
        onBackend([&](Backend &b) { last = b.execute(st, bound); });
    }
    return last;
}

Ticket Database::send(const QString &sql, const QHash<QString, QVariant> &values)
{
    std::lock_guard lock(m_mutex);
    if (m_nivelTransacao == 0)
        return 0;
    const QVector<PreparedStatement> statements = translated(sql, ready().kind());
    if (statements.size() != 1)
        return 0;
    const QVector<QVariant> bound = boundValues(statements.front(), byUpperName(values));
    Ticket t = 0;
    onBackend([&](Backend &b) { t = b.send(statements.front(), bound); });
    // Recording the level lets a savepoint's end collect only what was sent inside it.
    m_sent.push_back({t, m_nivelTransacao});
    return t;
}

ResultSet Database::receive(Ticket ticket)
{
    std::lock_guard lock(m_mutex);
    // Removed before receiving, so that even if receive throws, the transaction's end never
    // collects this ticket a second time.
    m_sent.removeIf([ticket](const Sent &s) { return s.ticket == ticket; });
    if (!m_backend)
        throw DatabaseError(QStringLiteral("Banco de dados %1 não conectado").arg(m_name));
    ResultSet rs;
    onBackend([&](Backend &b) { rs = b.receive(ticket); });
    return rs;
}

bool Database::awaiting(Ticket ticket) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_sent.cbegin(), m_sent.cend(), [ticket](const Sent &s) { return s.ticket == ticket; });
}

void Database::dropAnswer(Ticket ticket)
{
    if (!ticket || !m_backend)
        return;
    try {
        // Backend::discard rethrows ConnectionLost; here even that is swallowed, because a dropped
        // answer must never fail its caller.
        m_backend->discard(ticket);
    } catch (...) {
    }
}

void Database::collectSent(int level, bool keep)
{
    QVector<Ticket> ours;
    // With statements sent at levels 1 and 2, collectSent(1, ...) takes only the level-2 ones.
    for (const Sent &s : std::as_const(m_sent))
        if (s.level > level)
            ours << s.ticket;
    m_sent.removeIf([level](const Sent &s) { return s.level > level; });
    if (ours.isEmpty() || !m_backend)
        return;
    std::exception_ptr first;
    for (const Ticket t : ours) {
        // Every answer is read before the first error is rethrown, so none is left behind in the
        // backend. A lost connection stops at once, because the remaining answers cannot arrive.
        try {
            m_backend->receive(t);
        } catch (const ConnectionLost &e) {
            noteLost(e.message());
            if (keep)
                throw;
            return;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (keep && first)
        std::rethrow_exception(first);
}

void Database::transaction(const std::function<void()> &work)
{
    Transaction t(*this);
    // If work throws, Commit is skipped and t leaves scope without committing.
    work();
    t.Commit();
}

void Database::executeScript(const QString &sql)
{
    std::lock_guard lock(m_mutex);
    onBackend([&](Backend &b) { b.executeScript(sql); });
}

QString Database::sessionUser()
{
    std::lock_guard lock(m_mutex);
    QString user;
    onBackend([&](Backend &b) { user = b.sessionUser(); });
    return user;
}

} // namespace tervo::db
