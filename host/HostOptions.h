#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tervo::host {

/// The command line of tervo-host.
struct HostOptions {
    enum class Command { Run, InitDb, Sql, Check, Label, Painel, Help, Version };
    Command command = Command::Run;
    QString db;          ///< database URL; empty: the default SQLite file
    QString station;     ///< workstation name (as the ClientName variable gives it)
    QString user;        ///< SQLite session user
    int language = 1;
    int company = 1;
    bool modeless = false;
    QString line;        ///< line to select once the window shows
    bool autostart = false;
    bool demoData = false;
    QString labelFolder; ///< init-db --demo-data: where the demo printer writes
    QString statement;   ///< sql
    bool printTestLabel = false;  ///< check: send a test label to each printer
    QString logLevel;    ///< station log level (debug, info, warning, error); empty: info
    QString zplFile;     ///< etiqueta: the label's ZPL
    QString boxNumber;   ///< etiqueta: draw the archived label of this box instead
    QString pngFile;     ///< etiqueta: where its picture goes
    int dotsPerMm = 0;   ///< etiqueta: the printer's resolution (8, 12 or 24); 0: not given (8, or the archived label's)
    QString listen;      ///< painel: ADDRESS:PORT; check: the panel's address to find free
    int intervalMs = 1000;     ///< painel: one database read per interval
    int silentAfter = 120;     ///< painel: seconds without a box that flag a running line

    /// Parses the arguments after the program name; an error text on bad input.
    static std::optional<HostOptions> parse(const QStringList &args, QString *error);
    static QString usage();
};

} // namespace tervo::host
