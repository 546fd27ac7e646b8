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
    // A host's session goes on: it keeps none of this component's statements.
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

ResultSet PostgresBackend::execute(const PreparedStatement &stmt, const QVector<QVariant> &values)
{
    const int n = int(values.size());
    std::vector<QByteArray> storage(n);
    std::vector<const char *> ptrs(n, nullptr);
    std::vector<Oid> types(n, 0);
    std::vector<int> lengths(n, 0), formats(n, 0);
    for (int i = 0; i < n; ++i) {
        const QVariant &v = values[i];
        if (!v.isValid())
            continue;  // untyped Null: the server infers the type
        const bool isNull = isNullValue(v);
        switch (v.typeId()) {
        case QMetaType::Bool:
            storage[i] = v.toBool() ? "1" : "0";
            types[i] = kNumeric;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            storage[i] = QByteArray::number(v.toLongLong());
            types[i] = kNumeric;  // numeric keeps indexes on NUMBER-like columns usable
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest text that reads back as the same double: 24.45 is stored as
            // 24.45, as Oracle stores it, not 24.449999999999999 (which rounds differently).
            storage[i] = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            types[i] = kNumeric;
            break;
        case QMetaType::QDateTime:
            storage[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
            types[i] = kTimestamp;
            break;
        case QMetaType::QDate:
            storage[i] = v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toLatin1();
            types[i] = kTimestamp;
            break;
        case QMetaType::QByteArray:
            storage[i] = v.toByteArray();
            types[i] = kBytea;
            formats[i] = 1;
            lengths[i] = int(storage[i].size());
            break;
        default:
            storage[i] = v.toString().toUtf8();
            types[i] = 0;  // as Oracle converts text to the column's type, let the server infer
        }
        // A typed Null keeps its type, so calls such as trunc(:data) still resolve.
        ptrs[i] = isNull ? nullptr : storage[i].constData();
    }
    const QByteArray sql = stmt.text.toUtf8();
    QByteArray key = sql;
    key.append('\0').append(reinterpret_cast<const char *>(types.data()), qsizetype(types.size() * sizeof(Oid)));
    deallocateDropped();
    PGresult *r = nullptr;
    for (int tentativa = 0;; ++tentativa) {
        const QByteArray *cached = m_statements.find(key);
        QByteArray name = cached ? *cached : QByteArray();
        if (!cached) {
            name = prepare(sql, types);
            if (auto dropped = m_statements.insert(key, name))
                m_dropped << *dropped;
        }
        count(&StatementCounters::executed);
        r = PQexecPrepared(m_conn, name.constData(), n, ptrs.data(), lengths.data(), formats.data(), 0);
        if (tentativa > 0 || !r || PQresultStatus(r) != PGRES_FATAL_ERROR)
            break;
        const char *sqlState = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const bool perdida = qstrcmp(sqlState, "26000") == 0;  // the server no longer knows the name
        const bool velha = qstrcmp(sqlState, "0A000") == 0
                           && QByteArray(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).contains("cached plan");
        if (!perdida && !velha)
            break;
        if (perdida) {
            forgetStatements();
        } else {
            m_statements.take(key);
            m_dropped << name;
        }
        // Prepared again once, unless the error already spoiled a transaction block.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            break;
        PQclear(r);
        r = nullptr;
    }
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (msg.isEmpty())
            msg = errorText(m_conn);
        checkConnection(msg);
        throw DatabaseError(msg);
    }
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        const QByteArray comando = PQcmdStatus(r);
        if (comando.startsWith("INSERT") || comando.startsWith("UPDATE") || comando.startsWith("DELETE")
            || comando.startsWith("MERGE"))
            count(&StatementCounters::commits);  // a write outside a transaction commits by itself
    }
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

QByteArray PostgresBackend::prepare(const QByteArray &sql, std::vector<Oid> types)
{
    const QByteArray name = m_namePrefix + QByteArray::number(++m_nextName);
    // Inside a transaction block a failed preparation would spoil the block: try it under a savepoint.
    const bool bloco = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (bloco)
        executeScript(QStringLiteral("SAVEPOINT tervo_preparo"));
    PGresult *r = PQprepare(m_conn, name.constData(), sql.constData(), int(types.size()), types.data());
    if (r && PQresultStatus(r) == PGRES_FATAL_ERROR && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "42P18") == 0
        && std::find(types.begin(), types.end(), Oid(0)) != types.end()) {
        // Text left for the server to type that it cannot ("$1 is not null"): as Oracle would, take it as text.
        PQclear(r);
        if (bloco)
            executeScript(QStringLiteral("ROLLBACK TO SAVEPOINT tervo_preparo"));
        std::replace(types.begin(), types.end(), Oid(0), kText);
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
    for (const QByteArray &name : std::as_const(m_dropped))
        PQclear(PQexec(m_conn, ("DEALLOCATE " + name).constData()));  // one the server forgot is gone anyway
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
    PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        checkConnection(errorText(m_conn));
        throw DatabaseError(errorText(m_conn));
    }
}

bool PostgresBackend::transactionFailed() const { return PQtransactionStatus(m_conn) == PQTRANS_INERROR; }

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
    forgetStatements();  // the new session knows none of the old one's
    executeScript(sessionScopeScript(BackendKind::Postgres));
    for (const auto &[name, value] : std::as_const(m_sessionSettings)) {
        const char *values[2] = {name.constData(), value.constData()};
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
