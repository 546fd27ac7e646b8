#include "SqliteBackend.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "OracleFunctions.h"
#include "SessionScope.h"
#include "SqliteRoutines.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QVarLengthArray>

#include <sqlite3.h>

namespace tervo::db {

namespace {

Q_LOGGING_CATEGORY(lcSqlite, "tervo.db.sqlite")

QString pragmaText(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *st = nullptr;
    QString valor;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        valor = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return valor;
}

constexpr const char *kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

/// The engine's failure as an error: a file another connection holds locked
/// past the busy time-out is unavailable for now, not a fault of the statement.
[[noreturn]] void throwFailure(int rc, const QString &message)
{
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw DatabaseUnavailable(QStringLiteral("Banco de dados ocupado por outro processo: ") + message);
    throw DatabaseError(message);
}

void bindValue(sqlite3_stmt *st, int idx, const QVariant &v)
{
    if (isNullValue(v)) {
        sqlite3_bind_null(st, idx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        sqlite3_bind_int64(st, idx, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, idx, v.toDouble());
        break;
    case QMetaType::QDateTime: {
        const QByteArray s = v.toDateTime().toString(QLatin1String(kDateTimeFormat)).toUtf8();
        sqlite3_bind_text(st, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray s =
            QDateTime(v.toDate(), QTime(0, 0)).toString(QLatin1String(kDateTimeFormat)).toUtf8();
        sqlite3_bind_text(st, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray s = v.toString().toUtf8();
        sqlite3_bind_text(st, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    }
    }
}

bool isDateDecl(const char *decl)
{
    if (!decl)
        return false;
    const QByteArray d = QByteArray(decl).toUpper();
    return d.startsWith("DATE") || d.startsWith("TIMESTAMP");
}

/// The declared type's kind, by SQLite's own affinity rules (dates first).
FieldKind declaredKind(const char *decl)
{
    if (!decl)
        return FieldKind::Unknown;
    if (isDateDecl(decl))
        return FieldKind::DateTime;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("INT"))
        return FieldKind::Integer;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return FieldKind::Text;
    if (d.contains("BLOB"))
        return FieldKind::Blob;
    return FieldKind::Float;
}

FieldKind kindOf(TipoExpressao t)
{
    switch (t) {
    case TipoExpressao::Numero:
        return FieldKind::Float;
    case TipoExpressao::Data:
        return FieldKind::DateTime;
    case TipoExpressao::Texto:
        return FieldKind::Text;
    default:
        return FieldKind::Unknown;
    }
}

FieldKind kindOfValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return FieldKind::Integer;
    case QMetaType::Double:
        return FieldKind::Float;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    case QMetaType::QString:
        return FieldKind::Text;
    case QMetaType::QByteArray:
        return FieldKind::Blob;
    default:
        return FieldKind::Unknown;
    }
}

/// What a column's declared type says of its text values; looked up once per
/// result, not per value.
enum class TextoDeclarado { Data, Outro, Nenhum };

TextoDeclarado textoDeclarado(const char *decl)
{
    return !decl ? TextoDeclarado::Nenhum : isDateDecl(decl) ? TextoDeclarado::Data : TextoDeclarado::Outro;
}

QVariant columnValue(sqlite3_stmt *st, int col, TextoDeclarado decl)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col)));
    default: {
        const QString s = QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
        // Expressions carry no declared type: a value in the stored date-time
        // form (a bound date, SYSDATE, TRUNC) reads back as a date-time.
        if (decl == TextoDeclarado::Data
            || (decl == TextoDeclarado::Nenhum && s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' '
                && s[13] == u':' && s[16] == u':')) {
            const QDateTime dt = parseDateTimeText(s);
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(s);
    }
    }
}

} // namespace

SqliteBackend::SqliteBackend(sqlite3 *db, bool owned, QString user)
    : m_db(db), m_owned(owned), m_user(std::move(user)), m_state(std::make_unique<SessionState>())
{
    m_state->user = m_user.trimmed().isEmpty() ? QStringLiteral("TERVO") : m_user.trimmed().toUpper();
    m_user = m_state->user;
    sqlite3_busy_timeout(m_db, 10000);
    try {
        executeScript(sessionScopeScript(BackendKind::Sqlite));
    } catch (...) {
        if (m_owned)
            sqlite3_close_v2(m_db);
        throw;
    }
    registerSqliteRoutines(m_db, m_state.get());
    qCInfo(lcSqlite).noquote() << QStringLiteral("SQLite %1: diário %2")
                                      .arg(m_owned ? QStringLiteral("aberto pela estação") : QStringLiteral("adotado"),
                                           modoDiario(m_db));
}

void SqliteBackend::usarDiarioDuravel(sqlite3 *db)
{
    // journal_mode answers with the mode it got: a file that cannot take WAL
    // (in memory, or another program holding it in rollback mode) says so.
    const QString modo = pragmaText(db, "PRAGMA journal_mode=WAL");
    char *err = nullptr;
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
    if (modo.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qCWarning(lcSqlite).noquote() << QStringLiteral("SQLite: o arquivo ficou no diário %1, não em WAL").arg(modo);
}

QString SqliteBackend::modoDiario(sqlite3 *db)
{
    static const char *const niveis[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    const int nivel = pragmaText(db, "PRAGMA synchronous").toInt();
    return QStringLiteral("%1, synchronous=%2")
        .arg(pragmaText(db, "PRAGMA journal_mode"),
             QLatin1String(nivel >= 0 && nivel < 4 ? niveis[nivel] : "?"));
}

SqliteBackend::~SqliteBackend()
{
    m_statements.clear();  // finalized before the connection goes
    unregisterSqliteRoutines(m_db);
    if (m_owned)
        sqlite3_close_v2(m_db);
}

std::unique_ptr<SqliteBackend> SqliteBackend::open(const QString &path, const QString &user, bool create)
{
    sqlite3 *db = nullptr;
    // No mutex of SQLite's own: the owning Database serialises every call, and a
    // whole-day read would otherwise lock once per column read.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0),
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, msg));
    }
    try {
        sqlite3_busy_timeout(db, 10000);  // switching to WAL waits for other connections' locks
        usarDiarioDuravel(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return std::make_unique<SqliteBackend>(db, true, user);
}

void SqliteBackend::Finalizer::operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }

sqlite3_stmt *SqliteBackend::statement(const QString &text)
{
    if (Statement *cached = m_statements.find(text))
        return cached->get();
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = text.toUtf8();
    if (const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                          nullptr);
        rc != SQLITE_OK)
        throwFailure(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    if (!st)
        return nullptr;  // only blanks or comments
    count(&StatementCounters::prepared);
    m_statements.insert(text, Statement(st));
    return st;
}

ResultSet SqliteBackend::execute(const PreparedStatement &stmt, const QVector<QVariant> &values)
{
    for (int tentativa = 0;; ++tentativa) {
        sqlite3_stmt *st = statement(stmt.text);
        if (!st)
            return {};
        // Reset whatever happens: a statement left running would keep its read snapshot.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_reset);
        for (int i = 0; i < values.size(); ++i)
            bindValue(st, i + 1, values[i]);
        count(&StatementCounters::executed);
        ResultSet rs;
        int rc = sqlite3_step(st);
        // Columns only after the first step: a schema change re-prepares the statement there.
        const int ncol = sqlite3_column_count(st);
        QVarLengthArray<TextoDeclarado, 32> textos;
        const bool comTipos = stmt.tiposColunas.size() == ncol;
        for (int c = 0; c < ncol; ++c) {
            rs.columns << QString::fromUtf8(sqlite3_column_name(st, c));
            const char *decl = sqlite3_column_decltype(st, c);
            // An expression has no declared type: the kind the statement gives it, when it gives one.
            FieldKind kind = declaredKind(decl);
            TextoDeclarado texto = textoDeclarado(decl);
            if (kind == FieldKind::Unknown && comTipos) {
                kind = kindOf(stmt.tiposColunas[c]);
                texto = kind == FieldKind::DateTime ? TextoDeclarado::Data
                        : kind == FieldKind::Unknown ? TextoDeclarado::Nenhum
                                                     : TextoDeclarado::Outro;
            }
            rs.kinds << kind;
            textos.push_back(texto);
        }
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            QVector<QVariant> row;
            row.reserve(ncol);
            for (int c = 0; c < ncol; ++c)
                row.push_back(columnValue(st, c, textos[c]));
            rs.rows.push_back(std::move(row));
        }
        // Still unknown: the first value that is not null tells, whichever row holds it.
        for (int c = 0; c < ncol; ++c)
            for (qsizetype r = 0; r < rs.rows.size() && rs.kinds[c] == FieldKind::Unknown; ++r)
                rs.kinds[c] = kindOfValue(rs.rows[r][c]);
        if (rc == SQLITE_SCHEMA && rs.rows.isEmpty() && tentativa == 0) {
            // The schema changed beyond what SQLite re-prepares by itself: prepare it again, once.
            sqlite3_reset(guard.release());
            m_statements.take(stmt.text);
            continue;
        }
        if (rc != SQLITE_DONE)
            throwFailure(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        rs.rowsAffected = ncol == 0 ? sqlite3_changes64(m_db) : rs.rows.size();
        if (sqlite3_get_autocommit(m_db) && !sqlite3_stmt_readonly(st))
            count(&StatementCounters::commits);  // a write outside a transaction commits by itself
        return rs;
    }
}

void SqliteBackend::executeScript(const QString &sql)
{
    char *err = nullptr;
    if (const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throwFailure(rc, msg);
    }
}

void SqliteBackend::reconnect()
{
    // The file stays open; only the connection's temporary tables are made sure of.
    executeScript(sessionScopeScript(BackendKind::Sqlite));
}

} // namespace tervo::db
