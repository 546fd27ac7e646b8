// tervo-host: stands in for the ERP client. Opens the database, writes the
// session parameters, loads the station plug-in and calls its exports; also
// creates the schema (init-db), checks a station's set-up (check) and runs
// single statements for support (sql) and draws a label's ZPL (etiqueta).
#include "EtiquetaPng.h"
#include "HostOptions.h"
#include "PluginLoader.h"
#include "SessaoHost.h"

#include "ArquivoEtiquetas.h"
#include "ConnectionUrl.h"
#include "Database.h"
#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "LogEstacao.h"
#include "Painel.h"
#include "PostgresBackend.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"
#include "Verificacao.h"
#include "Dispositivos.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextStream>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace tervo;

namespace {

constexpr int kBadInput = 2;

int fail(const QString &message)
{
    // One line, whatever the library below wrote (libpq adds hints on new lines).
    QTextStream(stderr) << "tervo-host: " << message.simplified() << '\n';
    return kBadInput;
}

QString defaultDatabaseUrl()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tervo");
    return QStringLiteral("sqlite:") + dir + QStringLiteral("/tervo.db");
}

/// Opens a database component on the URL with a connection of its own.
std::unique_ptr<db::Database> openOwned(const db::ConnectionUrl &url, bool create, const QString &user)
{
    auto database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    if (url.kind == db::BackendKind::Sqlite) {
        if (create)
            QDir().mkpath(QFileInfo(url.target).absolutePath());
        else if (!QFileInfo::exists(url.target))
            throw db::Error(QStringLiteral("o arquivo %1 não existe (crie-o com: tervo-host init-db --db sqlite:%1)")
                                .arg(url.target));
        database->attachBackend(db::SqliteBackend::open(url.target, user, create));
    } else {
        database->attachBackend(db::PostgresBackend::open(url.target));
    }
    return database;
}

int initDb(const host::HostOptions &o, const db::ConnectionUrl &url)
{
    auto database = openOwned(url, true, o.user);
    const auto result = schema::installSchema(*database);
    QTextStream out(stdout);
    out << "esquema versão " << schema::kSchemaVersion << " em " << url.redacted() << ": " << result.createdTables
        << " tabelas criadas, " << result.addedColumns << " colunas acrescentadas\n";
    if (o.demoData) {
        QString folder = o.labelFolder;
        if (folder.isEmpty())
            folder = url.kind == db::BackendKind::Sqlite ? QFileInfo(url.target).absolutePath() + QStringLiteral("/etiquetas")
                                                        : QDir::current().absoluteFilePath(QStringLiteral("etiquetas"));
        schema::loadDemoData(*database, folder);
        out << "dados de demonstração carregados; etiquetas em " << QDir(folder).absolutePath() << '\n';
    }
    return 0;
}

int runSql(const host::HostOptions &o, const db::ConnectionUrl &url)
{
    auto database = openOwned(url, false, o.user);
    const db::ResultSet rs = database->execute(o.statement, {});
    QTextStream out(stdout);
    if (rs.columns.isEmpty()) {
        out << rs.rowsAffected << " linha(s) afetada(s)\n";
        return 0;
    }
    out << rs.columns.join(u'\t') << '\n';
    for (const auto &row : rs.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << db::variantToText(v).replace(u'\t', u' ').replace(u'\n', u' ');
        out << cells.join(u'\t') << '\n';
    }
    return 0;
}

/// The host's own connection, handed to the plug-in by pointer.
struct NativeSession {
    sqlite3 *sqlite = nullptr;
    PGconn *pg = nullptr;
    QByteArray user;
    TervoDbHandle handle{};
    ~NativeSession()
    {
        if (sqlite)
            sqlite3_close_v2(sqlite);
        if (pg)
            PQfinish(pg);
    }
};

void openNative(NativeSession &s, const db::ConnectionUrl &url, const QString &user)
{
    s.handle.size = sizeof(TervoDbHandle);
    s.handle.version = TERVO_DB_HANDLE_VERSION;
    if (url.kind == db::BackendKind::Sqlite) {
        if (!QFileInfo::exists(url.target))
            throw db::Error(QStringLiteral("o arquivo %1 não existe (crie-o com: tervo-host init-db --db sqlite:%1 --demo-data)")
                                .arg(url.target));
        if (sqlite3_open_v2(url.target.toUtf8().constData(), &s.sqlite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            throw db::Error(QStringLiteral("não foi possível abrir %1: %2")
                                .arg(url.target, QString::fromUtf8(sqlite3_errmsg(s.sqlite))));
        // The host owns this file: durable commits. The plug-in adopts the handle as it is.
        db::SqliteBackend::usarDiarioDuravel(s.sqlite);
        s.user = user.toUtf8();
        s.handle.backend = TERVO_DB_SQLITE;
        s.handle.connection = s.sqlite;
        s.handle.user = s.user.isEmpty() ? nullptr : s.user.constData();
    } else {
        s.pg = PQconnectdb(url.target.toUtf8().constData());
        if (!s.pg || PQstatus(s.pg) != CONNECTION_OK)
            throw db::Error(QString::fromUtf8(s.pg ? PQerrorMessage(s.pg) : "sem memória").trimmed());
        s.handle.backend = TERVO_DB_POSTGRES;
        s.handle.connection = s.pg;
    }
}

/// The commissioning report: one line per item, exit code 0 only when every item holds.
int runCheck(const host::HostOptions &o, const db::ConnectionUrl &url)
{
    QTextStream out(stdout);
    bool allOk = true;
    const auto report = [&](const check::ItemVerificacao &item) {
        allOk = allOk && item.ok;
        out << check::linhaDoItem(item) << '\n';
        out.flush();
    };
    const QString initDbCommand = QStringLiteral("tervo-host init-db --db ") + url.redacted();
    std::unique_ptr<db::Database> database;
    try {
        database = openOwned(url, false, o.user);
        report({true, QStringLiteral("banco de dados acessível: ") + url.redacted(), {}});
    } catch (const db::Error &e) {
        report({false, QStringLiteral("banco de dados %1 inacessível: %2").arg(url.redacted(), semSegredos(e.message().simplified())),
                url.kind == db::BackendKind::Sqlite
                    ? QStringLiteral("indique com --db o banco da estação")
                    : QStringLiteral("confira servidor, porta, banco e usuário do endereço (senha em PGPASSWORD ou ~/.pgpass)")});
        return 1;
    }
    {
        host::PluginLoader plugin(host::PluginLoader::defaultPath());
        report(plugin.ok() ? check::ItemVerificacao{true, QStringLiteral("plug-in carregado de ") + plugin.loadedFrom(), {}}
                           : check::ItemVerificacao{false, QStringLiteral("plug-in: ") + plugin.error(),
                                                    QStringLiteral("reinstale o pacote tervo-producao")});
    }
    check::OpcoesVerificacao options;
    options.estacao = o.station.isEmpty() ? NomeEstacao() : o.station;
    options.empresa = o.company;
    if (!o.line.isEmpty())
        options.linha = o.line.toInt();
    options.etiquetaTeste = o.printTestLabel;
    options.comandoInitDb = initDbCommand;
    check::verificarEstacao(*database, options, report);
    // The plant view's address: the command line's, else the environment's, else
    // the service's settings file's, else the default.
    QString escuta = o.listen;
    if (escuta.isEmpty())
        escuta = qEnvironmentVariable("TERVO_PAINEL_ENDERECO");
    if (escuta.isEmpty())
        escuta = painel::escutaDasConfiguracoes(QLatin1String(painel::kArquivoConfiguracoes));
    if (escuta.isEmpty())
        escuta = QLatin1String(painel::kEscutaPadrao);
    QString endereco;
    quint16 porta = 0;
    if (painel::lerEscuta(escuta, endereco, porta))
        report(check::enderecoPainelLivre(endereco, porta));
    else
        report({false, QStringLiteral("painel da planta: endereço inválido '%1'").arg(escuta),
                QStringLiteral("use ENDEREÇO:PORTA, como %1").arg(QLatin1String(painel::kEscutaPadrao))});
    return allOk ? 0 : 1;
}

bool haveDisplay()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
           || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int runStation(int argc, char **argv, const host::HostOptions &o, const db::ConnectionUrl &url)
{
    if (!haveDisplay())
        return fail(QStringLiteral("sem tela gráfica (DISPLAY). Rode com: xvfb-run -a tervo-host ... "
                                   "ou defina QT_QPA_PLATFORM=offscreen"));
    if (!o.station.isEmpty())
        qputenv("ClientName", o.station.toLocal8Bit());
    LogEstacao::Opcoes logOptions;
    logOptions.nivel = LogEstacao::nivelDoTexto(o.logLevel.isEmpty() ? QStringLiteral("info") : o.logLevel).value_or(QtInfoMsg);
    logOptions.terminal = ::isatty(STDERR_FILENO) == 1;
    LogEstacao log(logOptions);
    qCInfo(lcDispositivo).noquote() << QStringLiteral("tervo-host %1: banco %2, estação %3%4")
                                           .arg(QStringLiteral(TERVO_VERSION), url.redacted(),
                                                o.station.isEmpty() ? NomeEstacao() : o.station,
                                                o.line.isEmpty() ? QString() : QStringLiteral(", linha ") + o.line);
    NativeSession session;
    openNative(session, url, o.user);
    host::prepararSessao(session.handle, o);
    QApplication app(argc, argv);

    host::PluginLoader plugin(host::PluginLoader::defaultPath());
    if (!plugin.ok())
        return fail(plugin.error());
    int rc = 0;
    try {
        plugin.dbSync(nullptr, &session.handle, nullptr);
        plugin.exProducao(nullptr, o.modeless ? 0 : 1);
        if (o.modeless)
            rc = app.exec();
    } catch (const db::Error &e) {
        plugin.libExit();
        return fail(e.message());
    } catch (const std::exception &e) {
        plugin.libExit();
        return fail(QString::fromLocal8Bit(e.what()));
    }
    plugin.libExit();
    return rc;
}

/// tervo-host etiqueta --caixa: the box's archived label drawn as it was sent.
int drawArchivedLabel(int argc, char **argv, const host::HostOptions &o)
{
    const QString text = o.db.isEmpty() ? defaultDatabaseUrl() : o.db;
    const auto url = db::ConnectionUrl::parse(text);
    if (!url)
        return fail(QStringLiteral("endereço de banco inválido: use sqlite:CAMINHO ou postgresql://..."));
    try {
        std::optional<EtiquetaArquivada> arquivada;
        {
            QCoreApplication core(argc, argv);
            auto database = openOwned(*url, false, o.user);
            arquivada = ArquivoEtiquetas::daCaixa(database->databaseName(), o.boxNumber);
        }
        if (!arquivada)
            return fail(QStringLiteral("a caixa %1 não tem etiqueta no arquivo de etiquetas").arg(o.boxNumber));
        // --dpmm, else the resolution the label was made for, else the printers' usual 8.
        const int dpmm = o.dotsPerMm > 0 ? o.dotsPerMm : arquivada->pontosPorMm > 0 ? arquivada->pontosPorMm : 8;
        host::EtiquetaPng etiqueta(arquivada->dados, o.pngFile, dpmm);
        if (!haveDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        QTextStream(stdout) << etiqueta.gravar() << '\n';
        return 0;
    } catch (const db::Error &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = host::HostOptions::parse(args, &error);
    if (!options)
        return fail(error + QStringLiteral(" (tervo-host --help)"));
    if (options->command == host::HostOptions::Command::Help) {
        QTextStream(stdout) << host::HostOptions::usage();
        return 0;
    }
    if (options->command == host::HostOptions::Command::Version) {
        QTextStream(stdout) << "tervo-host " << TERVO_VERSION << '\n';
        return 0;
    }
    if (options->command == host::HostOptions::Command::Label && !options->boxNumber.isEmpty())
        return drawArchivedLabel(argc, argv, *options);
    if (options->command == host::HostOptions::Command::Label) {
        try {
            host::EtiquetaPng etiqueta(options->zplFile, options->pngFile, options->dotsPerMm > 0 ? options->dotsPerMm : 8);
            // Drawing needs fonts, not a screen.
            if (!haveDisplay())
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication gui(argc, argv);
            QTextStream(stdout) << etiqueta.gravar() << '\n';
            return 0;
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }
    std::unique_ptr<QCoreApplication> core;
    if (options->command != host::HostOptions::Command::Run)
        core = std::make_unique<QCoreApplication>(argc, argv);
    const QString text = options->db.isEmpty() ? defaultDatabaseUrl() : options->db;
    const auto url = db::ConnectionUrl::parse(text);
    if (!url)
        return fail(QStringLiteral("endereço de banco inválido: use sqlite:CAMINHO ou postgresql://..."));
    try {
        switch (options->command) {
        case host::HostOptions::Command::InitDb:
            return initDb(*options, *url);
        case host::HostOptions::Command::Sql:
            return runSql(*options, *url);
        case host::HostOptions::Command::Painel: {
            painel::OpcoesPainel p;
            p.url = text;
            if (!options->listen.isEmpty())
                p.escuta = options->listen;
            p.empresa = options->company;
            p.intervaloMs = options->intervalMs;
            p.silencioSegundos = options->silentAfter;
            // The settings give the token's hash only; the token itself is the viewers'.
            p.hashToken = qEnvironmentVariable(painel::kVariavelHashToken);
            return painel::executarPainel(p);
        }
        case host::HostOptions::Command::Check:
            if (!options->station.isEmpty())
                qputenv("ClientName", options->station.toLocal8Bit());
            return runCheck(*options, *url);
        default:
            return runStation(argc, argv, *options, *url);
        }
    } catch (const db::Error &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
