#include "PostgresBackend.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "OracleFunctions.h"
#include "SessionScope.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QLocale>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace tervo::db {

namespace {

// Type OIDs of pg_type.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700,
              kFloat8 = 701, kText = 25, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

QString errorText(PGconn *c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// A reconnection gives up after this long, whatever connect_timeout the
// connection was opened with (a host's may have none).
constexpr int kReconnectMs = 5000;
FieldKind columnKind(Oid type)
{
    switch (type) {
    case kBool:
        return FieldKind::Boolean;
    case kInt2:
    case kInt4:
    case kInt8:
        return FieldKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return FieldKind::Float;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return FieldKind::DateTime;
    case kBytea:
        return FieldKind::Blob;
    default:
        return FieldKind::Text;
    }
}

QVariant cellValue(PGresult *r, int row, int col)
{
    if (PQgetisnull(r, row, col))
        return {};
    const char *raw = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    const Oid type = PQftype(r, col);
    switch (type) {
    case kBool:
        return QVariant(raw[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8: {
        // Straight from libpq's text: a monitor reload converts a few hundred thousand values.
        qlonglong v = 0;
        std::from_chars(raw, raw + len, v);
        return QVariant(v);
    }
    case kFloat4:
    case kFloat8:
        return QVariant(QByteArray(raw, len).toDouble());
    case kNumeric: {
        const std::string_view texto(raw, size_t(len));
        if (texto.find_first_of(".eEN") == std::string_view::npos) {
            qlonglong v = 0;
            const auto [fim, erro] = std::from_chars(raw, raw + len, v);
            if (erro == std::errc() && fim == raw + len)
                return QVariant(v);
        }
        return QVariant(QByteArray(raw, len).toDouble());
    }
    case kDate:
    case kTimestamp:
    case kTimestampTz: {
        const QString s = QString::fromLatin1(raw, len);
        QDateTime dt = parseDateTimeText(s.left(19));
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    case kBytea: {
        size_t n = 0;
        unsigned char *b = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &n);
        QByteArray out(reinterpret_cast<const char *>(b), qsizetype(n));
        PQfreemem(b);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(raw, len));
    }
}

} // namespace

PostgresBackend::PostgresBackend(PGconn *conn, bool owned)
    : m_conn(conn), m_owned(owned),
      m_namePrefix("tervo_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '_')
{
    // Server notices ("already exists, skipping") are not for the operator.
    if (m_owned)
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    try {
        setSocketTimeouts();
        executeScript(sessionScopeScript(BackendKind::Postgres));
        rememberSession();
    } catch (...) {
        if (m_owned)
            PQfinish(m_conn);
        throw;
    }
}

PostgresBackend::~PostgresBackend()
{
    if (m_owned) {
        PQfinish(m_conn);
        return;
    }
    // A host's session goes on: it keeps none of this component's statements,
    // and is left out of pipeline mode.
    if (!m_onTheWay.empty())
        abandonOnTheWay(QStringLiteral("componente encerrado"));
    if (m_spoilt)
        return;
    m_statements.forEach([this](const QByteArray &name) { m_dropped << name; });
    deallocateDropped();
}

std::unique_ptr<PostgresBackend> PostgresBackend::open(const QString &uri, const QString &user,
                                                       const QString &password)
{
    // Keywords rather than a built URI, so a password never becomes part of a text.
    const QByteArray u = uri.toUtf8(), us = user.toUtf8(), pw = password.toUtf8();
    std::vector<const char *> keys{"dbname"}, vals{u.constData()};
    if (!user.isEmpty()) {
        keys.push_back("user");
        vals.push_back(us.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        vals.push_back(pw.constData());
    }
    keys.push_back("connect_timeout");
    vals.push_back("10");
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    PGconn *c = PQconnectdbParams(keys.data(), vals.data(), 1);
    if (!c)
        throw DatabaseError(QStringLiteral("Sem memória para conectar ao PostgreSQL"));
    if (PQstatus(c) != CONNECTION_OK) {
        const QString msg = errorText(c);
        PQfinish(c);
        throw DatabaseError(msg);
    }
    return std::make_unique<PostgresBackend>(c, true);
}

namespace {

/// Values in libpq's form, with the types the statement is prepared for.
struct Bound {
    std::vector<QByteArray> storage;
    std::vector<const char *> ptrs;
    std::vector<Oid> types;
    std::vector<int> lengths, formats;
};

Bound bind(const QVector<QVariant> &values)
{
    const int n = int(values.size());
    Bound b{std::vector<QByteArray>(n), std::vector<const char *>(n, nullptr), std::vector<Oid>(n, 0),
            std::vector<int>(n, 0), std::vector<int>(n, 0)};
    for (int i = 0; i < n; ++i) {
        const QVariant &v = values[i];
        if (!v.isValid())
            continue;  // untyped Null: the server infers the type
        const bool isNull = isNullValue(v);
        QByteArray &text = b.storage[i];
        Oid &type = b.types[i];
        switch (v.typeId()) {
        case QMetaType::Bool:
            text = v.toBool() ? "1" : "0";
            type = kNumeric;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            text = QByteArray::number(v.toLongLong());
            type = kNumeric;  // numeric keeps indexes on NUMBER-like columns usable
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest text that reads back as the same double: 24.45 is stored as
            // 24.45, as Oracle stores it, not 24.449999999999999 (which rounds differently).
            text = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            type = kNumeric;
            break;
        case QMetaType::QDateTime:
            text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
            type = kTimestamp;
            break;
        case QMetaType::QDate:
            text = v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toLatin1();
            type = kTimestamp;
            break;
        case QMetaType::QByteArray:
            text = v.toByteArray();
            type = kBytea;
            b.formats[i] = 1;
            b.lengths[i] = int(text.size());
            break;
        default:
            text = v.toString().toUtf8();
            type = 0;  // as Oracle converts text to the column's type, let the server infer
        }
        // A typed Null keeps its type, so calls such as trunc(:data) still resolve.
        b.ptrs[i] = isNull ? nullptr : text.constData();
    }
    return b;
}

/// The statement's cache key: its text and the types it is prepared for.
QByteArray statementKey(const QByteArray &sql, const std::vector<Oid> &types)
{
    QByteArray key = sql;
    key.append('\0').append(reinterpret_cast<const char *>(types.data()), qsizetype(types.size() * sizeof(Oid)));
    return key;
}

ResultSet rowsOf(PGresult *r)
{
    ResultSet rs;
    const int ncol = PQnfields(r);
    for (int c = 0; c < ncol; ++c) {
        rs.columns << QString::fromUtf8(PQfname(r, c));
        rs.kinds << columnKind(PQftype(r, c));
    }
    const int nrow = PQntuples(r);
    rs.rows.reserve(nrow);
    for (int row = 0; row < nrow; ++row) {
        QVector<QVariant> vals;
        vals.reserve(ncol);
        for (int c = 0; c < ncol; ++c)
            vals.push_back(cellValue(r, row, c));
        rs.rows.push_back(std::move(vals));
    }
    const char *affected = PQcmdTuples(r);
    rs.rowsAffected = (affected && *affected) ? QByteArray(affected).toLongLong() : nrow;
    return rs;
}

QString primaryMessage(PGconn *c, PGresult *r)
{
    QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    return msg.isEmpty() ? errorText(c) : msg;
}

using ResultGuard = std::unique_ptr<PGresult, void (*)(PGresult *)>;

} // namespace

ResultSet PostgresBackend::execute(const PreparedStatement &stmt, const QVector<QVariant> &values)
{
    // Behind statements sent ahead: out with them, one wait for all.
    if (!m_onTheWay.empty())
        return receive(send(stmt, values));
    checkUsable();
    Bound b = bind(values);
    const int n = int(values.size());
    const QByteArray sql = stmt.text.toUtf8();
    const QByteArray key = statementKey(sql, b.types);
    deallocateDropped();
    PGresult *r = nullptr;
    for (int tentativa = 0;; ++tentativa) {
        const QByteArray name = preparedName(sql, key, b.types);
        count(&StatementCounters::executed);
        count(&StatementCounters::roundTrips);
        r = PQexecPrepared(m_conn, name.constData(), n, b.ptrs.data(), b.lengths.data(), b.formats.data(), 0);
        answered();
        if (tentativa > 0 || !r || PQresultStatus(r) != PGRES_FATAL_ERROR)
            break;
        if (!forgetFailed(r, key))
            break;
        // Prepared again once, unless the error already spoiled a transaction block.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            break;
        PQclear(r);
        r = nullptr;
    }
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    const ResultGuard guard(r, PQclear);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        const QString msg = primaryMessage(m_conn, r);
        checkConnection(msg);
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            m_blockError = std::make_exception_ptr(DatabaseError(msg));
        throw DatabaseError(msg);
    }
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        const QByteArray comando = PQcmdStatus(r);
        if (comando.startsWith("INSERT") || comando.startsWith("UPDATE") || comando.startsWith("DELETE")
            || comando.startsWith("MERGE"))
            count(&StatementCounters::commits);  // a write outside a transaction commits by itself
    }
    return rowsOf(r);
}

QByteArray PostgresBackend::preparedName(const QByteArray &sql, const QByteArray &key, const std::vector<Oid> &types)
{
    if (const QByteArray *cached = m_statements.find(key))
        return *cached;
    // Preparing waits for the server on its own: the answers on the way are read first.
    if (!m_onTheWay.empty())
        readOnTheWay();
    checkUsable();
    const QByteArray name = prepare(sql, types);
    if (auto dropped = m_statements.insert(key, name))
        m_dropped << *dropped;
    return name;
}

bool PostgresBackend::forgetFailed(PGresult *r, const QByteArray &key)
{
    if (key.isEmpty())
        return false;
    const char *sqlState = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (qstrcmp(sqlState, "26000") == 0) {  // the server no longer knows the name
        forgetStatements();
        return true;
    }
    if (qstrcmp(sqlState, "0A000") == 0 && QByteArray(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).contains("cached plan")) {
        if (auto name = m_statements.take(key))
            m_dropped << *name;
        return true;
    }
    return false;
}

void PostgresBackend::checkUsable()
{
    if (m_spoilt)
        throw ConnectionLost(QStringLiteral("Conexão com o banco de dados perdida: sessão abandonada"));
    if (PQtransactionStatus(m_conn) != PQTRANS_INERROR)
        m_blockError = nullptr;
    else if (m_blockError)
        std::rethrow_exception(m_blockError);
}

void PostgresBackend::startSending()
{
    if (m_spoilt)
        throw ConnectionLost(QStringLiteral("Conexão com o banco de dados perdida: sessão abandonada"));
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        return;
    if (!PQenterPipelineMode(m_conn)) {
        checkConnection(errorText(m_conn));
        throw DatabaseError(errorText(m_conn));
    }
}

void PostgresBackend::sent(bool ok, OnTheWay w)
{
    // Each statement ends at a sync point of its own, so one that fails spoils
    // only itself and what the server would have refused anyway (the rest of a
    // failed transaction block), as when each is run and waited for.
    if (ok && PQpipelineSync(m_conn)) {
        m_onTheWay.push_back(std::move(w));
        return;
    }
    // What went out and what did not is in doubt: the session is given up and
    // opened again, as for a broken connection.
    const QString msg = errorText(m_conn);
    abandonOnTheWay(msg);
    throw ConnectionLost(QStringLiteral("Conexão com o banco de dados perdida: ") + msg.simplified());
}

Ticket PostgresBackend::send(const PreparedStatement &stmt, const QVector<QVariant> &values)
{
    Bound b = bind(values);
    const QByteArray sql = stmt.text.toUtf8();
    QByteArray key = statementKey(sql, b.types);
    const QByteArray name = preparedName(sql, key, b.types);
    startSending();
    const Ticket t = nextTicket();
    count(&StatementCounters::executed);
    sent(PQsendQueryPrepared(m_conn, name.constData(), int(values.size()), b.ptrs.data(), b.lengths.data(),
                             b.formats.data(), 0) == 1,
         {t, false, std::move(key)});
    return t;
}

Ticket PostgresBackend::sendScript(const QString &sql)
{
    startSending();
    const Ticket t = nextTicket();
    const QByteArray text = sql.toUtf8();
    sent(PQsendQueryParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1,
         {t, text == "COMMIT", {}});
    return t;
}

bool PostgresBackend::beginMayGoUnanswered()
{
    // A path a firewall cut or a host that restarted shows nothing until written
    // to: after a pause the BEGIN is waited for instead.
    constexpr auto kPausa = std::chrono::seconds(2);
    if (m_spoilt || std::chrono::steady_clock::now() - m_lastAnswer > kPausa)
        return false;
    // A server that ended the session (a restart, an administrator) said so and
    // closed the socket: read what is there, without a round trip.
    for (int i = 0; i < 4 && PQstatus(m_conn) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        if (!PQconsumeInput(m_conn))
            break;
    }
    checkConnection(errorText(m_conn));
    return true;
}

ResultSet PostgresBackend::receive(Ticket ticket)
{
    if (!m_answers.contains(ticket) && !m_onTheWay.empty())
        readOnTheWay();
    return Backend::receive(ticket);
}

void PostgresBackend::readOnTheWay()
{
    count(&StatementCounters::roundTrips);
    answered();
    std::exception_ptr first;  // a block's first error stands for the refusals that follow it
    while (!m_onTheWay.empty()) {
        const OnTheWay w = m_onTheWay.front();  // a copy: popped below
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            abandonOnTheWay(errorText(m_conn));
            return;
        }
        const ResultGuard guard(r, PQclear);
        const ExecStatusType st = PQresultStatus(r);
        // The statement's end, then its sync point: a session that ended reaches neither.
        while (PGresult *rest = PQgetResult(m_conn))
            PQclear(rest);
        PGresult *sync = PQgetResult(m_conn);
        const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        const bool ok = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK;
        const QString msg = ok ? QString() : primaryMessage(m_conn, r);
        if (!synced || PQstatus(m_conn) == CONNECTION_BAD
            || (!ok && qstrcmp(PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED), "FATAL") == 0)) {
            abandonOnTheWay(msg.isEmpty() ? errorText(m_conn) : msg);
            return;
        }
        Answer answer;
        if (ok) {
            // The server ends a failed block's COMMIT as a rollback, without an error.
            if (w.commit && qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0)
                answer = std::make_exception_ptr(DatabaseError(QStringLiteral("Transação com erro não confirmada")));
            else
                answer = rowsOf(r);
        } else {
            forgetFailed(r, w.key);
            const bool refused = st == PGRES_PIPELINE_ABORTED || qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "25P02") == 0;
            // A refusal stands for the block's first error, read in this batch or an earlier one.
            if (refused && !first)
                first = m_blockError;
            if (!(refused && first)) {
                first = std::make_exception_ptr(DatabaseError(msg));
                m_blockError = first;
            }
            answer = first;
        }
        m_answers.insert_or_assign(w.ticket, std::move(answer));
        m_onTheWay.pop_front();
    }
    if (!PQexitPipelineMode(m_conn))
        m_spoilt = true;  // statements of its own would all be refused: opened again instead
}

void PostgresBackend::abandonOnTheWay(const QString &cause)
{
    const auto lost = std::make_exception_ptr(
        ConnectionLost(QStringLiteral("Conexão com o banco de dados perdida: ") + cause.simplified()));
    for (const OnTheWay &w : m_onTheWay)
        m_answers.insert_or_assign(w.ticket, lost);
    m_onTheWay.clear();
    // Refused while answers are unread: then the session is given up, and
    // reconnect opens a new one.
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF && !PQexitPipelineMode(m_conn))
        m_spoilt = true;
}


QByteArray PostgresBackend::prepare(const QByteArray &sql, std::vector<Oid> types)
{
    const QByteArray name = m_namePrefix + QByteArray::number(++m_nextName);
    // Inside a transaction block a failed preparation would spoil the block: try it under a savepoint.
    const bool bloco = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (bloco)
        executeScript(QStringLiteral("SAVEPOINT tervo_preparo"));
    count(&StatementCounters::roundTrips);
    PGresult *r = PQprepare(m_conn, name.constData(), sql.constData(), int(types.size()), types.data());
    if (r && PQresultStatus(r) == PGRES_FATAL_ERROR && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "42P18") == 0
        && std::find(types.begin(), types.end(), Oid(0)) != types.end()) {
        // Text left for the server to type that it cannot ("$1 is not null"): as Oracle would, take it as text.
        PQclear(r);
        if (bloco)
            executeScript(QStringLiteral("ROLLBACK TO SAVEPOINT tervo_preparo"));
        std::replace(types.begin(), types.end(), Oid(0), kText);
        count(&StatementCounters::roundTrips);
        r = PQprepare(m_conn, name.constData(), sql.constData(), int(types.size()), types.data());
    }
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK) {
        QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (msg.isEmpty())
            msg = errorText(m_conn);
        if (bloco) {
            try {
                executeScript(QStringLiteral("ROLLBACK TO SAVEPOINT tervo_preparo; RELEASE SAVEPOINT tervo_preparo"));
            } catch (const DatabaseError &) {
                // the block is lost anyway; the statement's own error is the one to tell
            }
        }
        checkConnection(msg);
        throw DatabaseError(msg);
    }
    if (bloco)
        executeScript(QStringLiteral("RELEASE SAVEPOINT tervo_preparo"));
    count(&StatementCounters::prepared);
    return name;
}

void PostgresBackend::deallocateDropped()
{
    if (m_dropped.isEmpty() || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return;
    for (const QByteArray &name : std::as_const(m_dropped)) {
        count(&StatementCounters::roundTrips);
        PQclear(PQexec(m_conn, ("DEALLOCATE " + name).constData()));  // one the server forgot is gone anyway
    }
    m_dropped.clear();
}

void PostgresBackend::forgetStatements()
{
    m_statements.clear();
    m_dropped.clear();
}

QString PostgresBackend::sessionUser()
{
    return QString::fromUtf8(PQuser(m_conn)).toUpper();
}

void PostgresBackend::executeScript(const QString &sql)
{
    if (!m_onTheWay.empty())
        readOnTheWay();
    if (m_spoilt)
        throw ConnectionLost(QStringLiteral("Conexão com o banco de dados perdida: sessão abandonada"));
    count(&StatementCounters::roundTrips);
    PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
    answered();
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        checkConnection(errorText(m_conn));
        throw DatabaseError(errorText(m_conn));
    }
}

bool PostgresBackend::transactionFailed() const
{
    return m_onTheWay.empty() && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

void PostgresBackend::checkConnection(const QString &message) const
{
    if (PQstatus(m_conn) == CONNECTION_BAD)
        throw ConnectionLost(QStringLiteral("Conexão com o banco de dados perdida: ") + message.simplified());
}

void PostgresBackend::setSocketTimeouts() const
{
    // A cut cable sends nothing back: without these a statement would wait for
    // the kernel's own give-up, many minutes later. Best effort (not a TCP socket: a Unix one).
    const int fd = PQsocket(m_conn);
    if (fd < 0)
        return;
    const int on = 1, idle = 10, interval = 3, count = 3;
    const unsigned int unacked = 20000;  // ms a write may go unacknowledged
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacked, sizeof unacked);
}

void PostgresBackend::rememberSession()
{
    // What a login sets up and a new server session would lack: settings the
    // session changed (formats, search path), the company and the role.
    // Unnamed: the session's own bookkeeping takes no place among the cached statements.
    count(&StatementCounters::roundTrips);
    PGresult *r = PQexec(m_conn,
                         "SELECT name, setting FROM pg_settings WHERE source = 'session' AND name <> 'role'\n"
                         "UNION ALL SELECT 'tervo_pkg.empresa', current_setting('tervo_pkg.empresa', true)\n"
                         "  WHERE coalesce(current_setting('tervo_pkg.empresa', true), '') <> ''\n"
                         "UNION ALL SELECT n, current_setting(n, true) FROM unnest(ARRAY['tervo_nls.numericos',\n"
                         "  'tervo_nls.moeda', 'tervo_nls.idioma', 'tervo_nls.nomes', 'tervo_nls.formato_data',\n"
                         "  'tervo_nls.plano_data', 'tervo_nls.plano_entrada']) n WHERE current_setting(n, true) IS NOT NULL\n"
                         "UNION ALL SELECT 'role', current_setting('role') WHERE current_setting('role') <> 'none'");
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    if (!r || PQresultStatus(r) != PGRES_TUPLES_OK) {
        checkConnection(errorText(m_conn));
        throw DatabaseError(errorText(m_conn));
    }
    QList<std::pair<QByteArray, QByteArray>> settings;
    for (int row = 0; row < PQntuples(r); ++row)
        settings.append({QByteArray(PQgetvalue(r, row, 0)), QByteArray(PQgetvalue(r, row, 1))});
    std::stable_partition(settings.begin(), settings.end(), [](const auto &s) { return s.first != "role"; });
    m_sessionSettings = settings;
}

void PostgresBackend::reconnect()
{
    abandonOnTheWay(QStringLiteral("sessão aberta de novo"));
    m_answers.clear();
    m_blockError = nullptr;
    if (!PQresetStart(m_conn))
        throw ConnectionLost(QStringLiteral("Sem conexão com o banco de dados: ") + errorText(m_conn).simplified());
    const QDeadlineTimer deadline(kReconnectMs);
    for (PostgresPollingStatusType st = PGRES_POLLING_WRITING; st != PGRES_POLLING_OK; st = PQresetPoll(m_conn)) {
        if (st == PGRES_POLLING_FAILED)
            throw ConnectionLost(QStringLiteral("Sem conexão com o banco de dados: ") + errorText(m_conn).simplified());
        pollfd p{PQsocket(m_conn), short(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            throw ConnectionLost(QStringLiteral("Sem conexão com o banco de dados: tempo de conexão esgotado"));
    }
    setSocketTimeouts();
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        PQexitPipelineMode(m_conn);
    m_spoilt = PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF;
    forgetStatements();  // the new session knows none of the old one's
    executeScript(sessionScopeScript(BackendKind::Postgres));
    for (const auto &[name, value] : std::as_const(m_sessionSettings)) {
        const char *values[2] = {name.constData(), value.constData()};
        count(&StatementCounters::roundTrips);
        PGresult *r = PQexecParams(m_conn, "SELECT set_config($1, $2, false)", 2, nullptr, values, nullptr, nullptr, 0);
        const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
        if (!r || PQresultStatus(r) != PGRES_TUPLES_OK) {
            checkConnection(errorText(m_conn));
            throw DatabaseError(QStringLiteral("Sessão não restabelecida (%1): %2")
                                    .arg(QString::fromUtf8(name), errorText(m_conn).simplified()));
        }
    }
}

} // namespace tervo::db
