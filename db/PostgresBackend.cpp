#include "PostgresBackend.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "OracleFunctions.h"
#include "SessionScope.h"

#include <QDateTime>
#include <QLocale>

#include <libpq-fe.h>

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
    case kInt8:
        return QVariant(QByteArray(raw, len).toLongLong());
    case kFloat4:
    case kFloat8:
        return QVariant(QByteArray(raw, len).toDouble());
    case kNumeric: {
        const QByteArray b(raw, len);
        if (!b.contains('.') && !b.contains('e') && !b.contains('N')) {
            bool ok = false;
            const qlonglong v = b.toLongLong(&ok);
            if (ok)
                return QVariant(v);
        }
        return QVariant(b.toDouble());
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

PostgresBackend::PostgresBackend(PGconn *conn, bool owned) : m_conn(conn), m_owned(owned)
{
    // Server notices ("already exists, skipping") are not for the operator.
    if (m_owned)
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    try {
        executeScript(sessionScopeScript(BackendKind::Postgres));
    } catch (...) {
        if (m_owned)
            PQfinish(m_conn);
        throw;
    }
}

PostgresBackend::~PostgresBackend()
{
    if (m_owned)
        PQfinish(m_conn);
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
    PGresult *r = PQexecParams(m_conn, sql.constData(), n, types.data(), ptrs.data(), lengths.data(), formats.data(), 0);
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_FATAL_ERROR && r && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "42P18") == 0) {
        // Text left for the server to type that it cannot ("$1 is not null"): as Oracle would, take it as text.
        for (int i = 0; i < n; ++i)
            if (types[i] == 0 && ptrs[i])
                types[i] = kText;
        PQclear(r);
        r = PQexecParams(m_conn, sql.constData(), n, types.data(), ptrs.data(), lengths.data(), formats.data(), 0);
        st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    }
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (msg.isEmpty())
            msg = errorText(m_conn);
        throw DatabaseError(msg);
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

QString PostgresBackend::sessionUser()
{
    return QString::fromUtf8(PQuser(m_conn)).toUpper();
}

void PostgresBackend::executeScript(const QString &sql)
{
    PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
    const std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
        throw DatabaseError(errorText(m_conn));
}

bool PostgresBackend::transactionFailed() const { return PQtransactionStatus(m_conn) == PQTRANS_INERROR; }

} // namespace tervo::db
