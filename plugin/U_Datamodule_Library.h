#pragma once

#include "Database.h"
#include "LanguageDispatcher.h"
#include "Localizer.h"

#include <QObject>

namespace tervo {

/// The library's shared non-visual container: the database component every
/// query binds to ("Data_Base"), the language dispatcher and the localizer.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *parent = nullptr);

    db::Database Database1{QStringLiteral("Data_Base")};
    LanguageDispatcher siLangDispatcher_Main;
    Localizer cxLocalizer;

    /// Runs only when Database1 opens a connection of its own.
    void Database1AfterConnect();
    void SetEmpresa(double codigo_empresa);

    /// The parameter list Database1 keeps when no host has handed one over.
    static QStringList storedParams();

private:
    void DataModuleCreate();
};

} // namespace tervo
