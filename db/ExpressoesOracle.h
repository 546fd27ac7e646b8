#pragma once

#include "Dialect.h"
#include "SqlTokenizer.h"

#include <QVector>

namespace tervo::db {

/// Rewrites the expressions of one statement (its tokens, no block) so that
/// the backend computes what Oracle computes: `/` always divides exactly,
/// date arithmetic, numbers and dates joined with `||`, TO_CHAR, TO_DATE,
/// TO_TIMESTAMP, TRUNC and ROUND to the dialect's routines (a literal format
/// model compiled now, refused now when the dialect cannot honour it), DECODE
/// as a CASE on PostgreSQL. A parameter that PostgreSQL needs compiled is
/// written as a derived parameter token (see `parametroDerivado`).
/// `tipos` receives the kind of each select-list column (empty when unknown).
/// Throws db::Error for what the dialect refuses.
QVector<SqlToken> reescreverExpressoes(const QVector<SqlToken> &toks, BackendKind kind, QVector<TipoExpressao> *tipos);

/// The text of a Param token that stands for a derived parameter, and its parts.
QString parametroDerivado(const QString &nome, const ParametroDerivado &d);
bool lerParametroDerivado(const QString &texto, QString *nome, ParametroDerivado *d);

/// ALTER SESSION SET name = value ...: the statement for the backend; throws for a
/// parameter or value the dialect does not keep. False when `toks` is no ALTER SESSION.
bool traduzirAlterSession(const QVector<SqlToken> &toks, BackendKind kind, QString *sql);

} // namespace tervo::db
