#pragma once

#include "Backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace tervo {

namespace db {
class Query;
}

/// One field of a legacy layout, as its description row gives it.
struct TCampoLayout {
    qint64 ordemRegistro = 0;  ///< record (line) number; names the field's column
    QString tipo;              ///< "V" a data column, "U" a data column of UTF-16 hex text, else a constant
    QString formato;           ///< database format model of numbers and dates
    std::optional<qint64> tamanho;  ///< width; none when the description gives none
    QString conteudo;       ///< the constant, or the data column's name
    bool eliminaEspacoVazio = false;
    bool fixo = false;      ///< the record is fixed-width
};

/// The select expression of one field over the data query, with its alias
/// ("X" + record, plus "UNICODE" for a "U" field, plus "_n" when the alias
/// was already used: `aliases` counts them). `tipoColuna` is the kind of the
/// data column a variable field names. Empty when that kind has no
/// expression (the field is skipped). `unicode` is set for a "U" field.
/// The record number and the width go into the statement as whole numbers;
/// throws db::Error for a fixed field without a width.
QString MontarExpressaoCampo(const TCampoLayout &campo, db::FieldKind tipoColuna, QHash<QString, int> &aliases,
                             bool *unicode);

/// The select of a layout's fields over the opened data query `dados`, in
/// record and field order; sets `unicode` when a field is a "U" one. Throws
/// db::Error for a field naming a column the data query lacks.
QString MontarSelectLayout(const QString &dataBaseName, const QVariant &idLayoutExp, const db::Query &dados,
                           bool *unicode);

/// The select text with one more expression.
QString AnexarExpressao(const QString &select, const QString &expressao);

/// The query the label is read from: the expressions over the data query.
QString ConsultaFinal(const QString &select, const QString &consultaDados);

/// The record a result column belongs to: its name up to the first underscore.
QString RegistroDaColuna(const QString &coluna);

/// The label file: each row's columns joined per record, one line per record
/// (trimmed), lines ended by CR LF, in Windows-1252.
QByteArray ArquivoEtiqueta(const db::ResultSet &linhas);

/// The direct-mode text: every column of every row joined, the UNICODE ones
/// decoded from UTF-16 hex.
QString TextoDiretoEtiqueta(const db::ResultSet &linhas);

/// A free label file name in `pasta`: "etiqueta_" + box number, or with the
/// time appended while that exists; throws db::Error after 11 renamings that
/// still collide.
QString NomeArquivoEtiqueta(const QString &pasta, const QString &numeroCaixa,
                            const std::function<QDateTime()> &agora = &QDateTime::currentDateTime);

} // namespace tervo
