/*
 * Builds the shared data module: gives Database1 its stored parameter list, hooks the
 * after-connect step, and loads a localizer file if one sits beside the application. After a
 * connection of its own, Database1AfterConnect runs three blocks in this order: enable the role
 * with a password taken from the environment, set the NLS parameters, then set the company from
 * DEFAULT COMPANY. SetEmpresa repeats only that last call, with a code supplied by the caller.
 */
#include "U_Datamodule_Library.h"

#include "FormatSettings.h"
#include "Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace tervo {

TDataModule_Library::TDataModule_Library(QObject *parent) : QObject(parent)
{
    Database1.setParams(storedParams());
    // The lambda is stored inside the member Database1, so it is destroyed together with the
    // module whose this it captures.
    Database1.afterConnect = [this] { Database1AfterConnect(); };
    DataModuleCreate();
}

QStringList TDataModule_Library::storedParams()
{
    // SERVER NAME, USER NAME and PASSWORD are installation settings, read at
    // connect time from the environment when the list does not carry them.
    return {QStringLiteral("NET PROTOCOL=TNS"),        QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"),     QStringLiteral("LANGDRIVER=BLLT1PT0"),
            QStringLiteral("SQLQRYMODE=SERVER"),       QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"),    QStringLiteral("MAX ROWS=-1"),
            QStringLiteral("BATCH COUNT=200"),         QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
            QStringLiteral("SCHEMA CACHE DIR="),       QStringLiteral("ENABLE BCD=FALSE"),
            QStringLiteral("ENABLE INTEGERS=FALSE"),   QStringLiteral("LIST SYNONYMS=NONE"),
            QStringLiteral("ROWSET SIZE=20"),          QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"),          QStringLiteral("DEFAULT COMPANY=1")};
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
    // A missing file is not an error; nothing is loaded in that case.
    if (!QFileInfo::exists(path))
        return;
    cxLocalizer.LoadFromFile(path, 1);
}

void TDataModule_Library::Database1AfterConnect()
{
    db::Query q;
    // The role password is an installation setting, never part of the program.
    q.Add(QStringLiteral("BEGIN TERVO.HABILITAR_PAPEL(:senha); END;"));
    // An unset TERVO_ROLE_PASSWORD yields an empty QString, and that value is what gets bound.
    q.ParamByName(QStringLiteral("senha")) = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("TERVO_ROLE_PASSWORD"));
    q.ExecSQL();
    // The text is cleared so that the next Add starts a new block instead of extending the one
    // that just ran.
    q.SQL().clear();
    q.Add(QStringLiteral("BEGIN TERVO.SET_NLS_PARAMETERS; END;"));
    q.ExecSQL();
    q.SQL().clear();
    q.Add(QStringLiteral("BEGIN TERVO.PKG_TERVO.SET_EMPRESA(:empresa); END;"));
    // When the parameter is absent or the parse yields nothing, company 1 is used; the stored
    // list's "DEFAULT COMPANY=1" also gives 1.0.
    const auto empresa = db::parseNumber(Database1.paramValue(QStringLiteral("DEFAULT COMPANY")));
    q.ParamByName(QStringLiteral("empresa")) = empresa ? *empresa : 1.0;
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query q;
    q.Add(QStringLiteral("BEGIN TERVO.PKG_TERVO.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")) = codigo_empresa;
    q.ExecSQL();
}

} // namespace tervo
