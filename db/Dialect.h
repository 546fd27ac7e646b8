#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tervo::db {

enum class BackendKind { Sqlite = 1, Postgres = 2 };

/// The kind of an expression as the dialect can tell it from the statement alone.
enum class TipoExpressao { Desconhecido, Numero, Data, Texto, Nulo };

/// A placeholder whose value is compiled from the value of the parameter it
/// names before it is bound: a format model the PostgreSQL routines take as a plan.
struct ParametroDerivado {
    enum class Tipo { ToChar, ToDate, ToTimestamp };
    int posicao = 0;   ///< the placeholder (0-based)
    Tipo tipo = Tipo::ToChar;
    QString nls;       ///< the `nlsparam` literal given with the model, if any
    int leitura = 0;   ///< for ToChar: the reading the value's kind allows (LeituraModelo)
};

/// One statement ready for a backend: positional placeholders and, for each
/// placeholder number (1-based), the upper-cased parameter name it takes.
struct PreparedStatement {
    QString text;
    QStringList parameters;
    QVector<ParametroDerivado> derivados{}; ///< placeholders bound to a plan of another's value
    QVector<TipoExpressao> tiposColunas{};  ///< kind of each select-list column; empty when unknown
};

/// The plan text a derived placeholder takes for `valor` (null for a null or
/// empty model). Throws db::Error for a model the dialect cannot honour.
QVariant valorDerivado(const ParametroDerivado &d, const QVariant &valor);

/// The one translation point from the Oracle SQL the station speaks to what a
/// backend runs. Handles schema-qualified tables (the session-scoped ones go
/// to the connection's temporary copy), sequences' NEXTVAL, package
/// routines, SYSDATE, bare USER, ROWNUM, `DELETE` without FROM, anonymous
/// BEGIN ... END blocks (one statement per call or DML inside) and ALTER SESSION
/// of the NLS settings; the expressions as ExpressoesOracle rewrites them
/// (arithmetic, dates, format models). Throws db::DatabaseError for what the
/// dialect refuses (a format element it cannot honour).
QVector<PreparedStatement> prepareStatements(const QString &oracleSql, BackendKind kind);

/// The schemas the station's statements name.
bool isKnownSchema(const QString &name);

} // namespace tervo::db
