#include "HostOptions.h"

#include "ConnectionUrl.h"

namespace tervo::host {

QString HostOptions::usage()
{
    return QStringLiteral(
        "uso:\n"
        "  tervo-host [--db URL] [--station NOME] [--user NOME] [--language N] [--company N] [--modeless]\n"
        "             [--line ID] [--autostart]\n"
        "             [--log-level debug|info|warning|error]\n"
        "  tervo-host init-db [--db URL] [--demo-data] [--label-folder PASTA]\n"
        "  tervo-host check [--db URL] [--station NOME] [--line ID] [--company N] [--print-test-label]\n"
        "  tervo-host sql [--db URL] \"COMANDO\"\n"
        "  tervo-host etiqueta --zpl ARQUIVO --png ARQUIVO [--dpmm 8|12|24]\n"
        "  tervo-host etiqueta --caixa NUMERO --png ARQUIVO [--db URL] [--dpmm 8|12|24]\n"
        "  tervo-host painel [--db URL] [--listen ENDEREÇO:PORTA] [--company N] [--silent-after SEGUNDOS]\n"
        "             [--interval-ms MS]   (token de visualização: TERVO_PAINEL_TOKEN_SHA256)\n"
        "  tervo-host --version\n"
        "URL: sqlite:CAMINHO ou postgresql://usuario@servidor:porta/banco (senha em PGPASSWORD ou ~/.pgpass)\n");
}

std::optional<HostOptions> HostOptions::parse(const QStringList &args, QString *error)
{
    HostOptions o;
    int i = 0;
    if (!args.isEmpty() && args[0] == u"init-db") {
        o.command = Command::InitDb;
        i = 1;
    } else if (!args.isEmpty() && args[0] == u"sql") {
        o.command = Command::Sql;
        i = 1;
    } else if (!args.isEmpty() && args[0] == u"check") {
        o.command = Command::Check;
        i = 1;
    } else if (!args.isEmpty() && args[0] == u"etiqueta") {
        o.command = Command::Label;
        i = 1;
    } else if (!args.isEmpty() && args[0] == u"painel") {
        o.command = Command::Painel;
        i = 1;
    }
    const bool runOrCheck = o.command == Command::Run || o.command == Command::Check;
    const auto value = [&](const QString &opt) -> std::optional<QString> {
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("a opção %1 precisa de um valor").arg(opt);
            return std::nullopt;
        }
        return args[++i];
    };
    const auto integer = [&](const QString &opt, int *out) {
        const auto v = value(opt);
        if (!v)
            return false;
        bool ok = false;
        *out = v->toInt(&ok);
        if (!ok)
            *error = QStringLiteral("a opção %1 espera um número inteiro, não '%2'").arg(opt, *v);
        return ok;
    };
    for (; i < args.size(); ++i) {
        const QString &a = args[i];
        std::optional<QString> v;
        if (a == u"--help" || a == u"-h") {
            o.command = Command::Help;
            return o;
        } else if (a == u"--version") {
            o.command = Command::Version;
            return o;
        } else if (a == u"--db") {
            if (!(v = value(a)))
                return std::nullopt;
            o.db = *v;
        } else if (a == u"--station" && runOrCheck) {
            if (!(v = value(a)))
                return std::nullopt;
            o.station = *v;
        } else if (a == u"--user" && o.command == Command::Run) {
            if (!(v = value(a)))
                return std::nullopt;
            o.user = *v;
        } else if (a == u"--language" && o.command == Command::Run) {
            if (!integer(a, &o.language))
                return std::nullopt;
        } else if (a == u"--company" && (runOrCheck || o.command == Command::Painel)) {
            if (!integer(a, &o.company))
                return std::nullopt;
            if (o.company < 1) {
                *error = QStringLiteral("a opção %1 espera um código de empresa (1 ou mais), não '%2'").arg(a).arg(o.company);
                return std::nullopt;
            }
        } else if (a == u"--modeless" && o.command == Command::Run) {
            o.modeless = true;
        } else if (a == u"--line" && runOrCheck) {
            int linha = 0;
            if (!integer(a, &linha))
                return std::nullopt;
            o.line = QString::number(linha);
        } else if (a == u"--autostart" && o.command == Command::Run) {
            o.autostart = true;
        } else if (a == u"--log-level" && o.command == Command::Run) {
            if (!(v = value(a)))
                return std::nullopt;
            const QString level = v->trimmed().toLower();
            if (level != u"debug" && level != u"info" && level != u"warning" && level != u"error") {
                *error = QStringLiteral("a opção --log-level espera debug, info, warning ou error, não '%1'").arg(*v);
                return std::nullopt;
            }
            o.logLevel = level;
        } else if (a == u"--listen" && (o.command == Command::Painel || o.command == Command::Check)) {
            if (!(v = value(a)))
                return std::nullopt;
            o.listen = v->trimmed();
        } else if (a == u"--interval-ms" && o.command == Command::Painel) {
            if (!integer(a, &o.intervalMs))
                return std::nullopt;
        } else if (a == u"--silent-after" && o.command == Command::Painel) {
            if (!integer(a, &o.silentAfter))
                return std::nullopt;
            if (o.silentAfter < 1) {
                *error = QStringLiteral("a opção --silent-after espera segundos (1 ou mais)");
                return std::nullopt;
            }
        } else if (a == u"--print-test-label" && o.command == Command::Check) {
            o.printTestLabel = true;
        } else if (a == u"--demo-data" && o.command == Command::InitDb) {
            o.demoData = true;
        } else if (a == u"--label-folder" && o.command == Command::InitDb) {
            if (!(v = value(a)))
                return std::nullopt;
            o.labelFolder = *v;
        } else if ((a == u"--zpl" || a == u"--png") && o.command == Command::Label) {
            if (!(v = value(a)))
                return std::nullopt;
            (a == u"--zpl" ? o.zplFile : o.pngFile) = *v;
        } else if (a == u"--caixa" && o.command == Command::Label) {
            if (!(v = value(a)))
                return std::nullopt;
            o.boxNumber = v->trimmed();
        } else if (a == u"--dpmm" && o.command == Command::Label) {
            if (!integer(a, &o.dotsPerMm))
                return std::nullopt;
            if (o.dotsPerMm != 8 && o.dotsPerMm != 12 && o.dotsPerMm != 24) {
                *error = QStringLiteral("a opção --dpmm espera 8, 12 ou 24 (203, 300 ou 600 dpi), não '%1'").arg(args[i]);
                return std::nullopt;
            }
        } else if (o.command == Command::Sql && !a.startsWith(u"--") && o.statement.isEmpty()) {
            o.statement = a;
        } else {
            // "--db=postgresql://user:password@..." lands here: never echo the password.
            *error = QStringLiteral("opção desconhecida: %1").arg(db::ocultarSenhas(a));
            return std::nullopt;
        }
    }
    if (o.command == Command::Label && (o.zplFile.isEmpty() == o.boxNumber.isEmpty() || o.pngFile.isEmpty())) {
        *error = QStringLiteral("informe --zpl ARQUIVO ou --caixa NUMERO, e --png ARQUIVO");
        return std::nullopt;
    }
    if (o.command == Command::Sql && o.statement.trimmed().isEmpty()) {
        *error = QStringLiteral("informe o comando SQL");
        return std::nullopt;
    }
    return o;
}

} // namespace tervo::host
