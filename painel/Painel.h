#pragma once

#include <QString>

namespace tervo::painel {

/// `tervo-host painel`: what the command line and the settings give.
struct OpcoesPainel {
    QString url;                                 ///< the database
    QString escuta = QStringLiteral("127.0.0.1:8088");  ///< ADDRESS:PORT
    int empresa = 1;
    int intervaloMs = 1000;       ///< one read of the database per interval, for every viewer
    int silencioSegundos = 120;   ///< a running line silent for longer is flagged
    QString hashToken;            ///< SHA-256 of the viewer token in hexadecimal; empty for none
};

/// The default address, and the settings' variable names.
constexpr const char *kEscutaPadrao = "127.0.0.1:8088";
constexpr const char *kVariavelHashToken = "TERVO_PAINEL_TOKEN_SHA256";

/// Parses "ADDRESS:PORT" ("[v6]:PORT" for IPv6); false when it is not one.
bool lerEscuta(const QString &texto, QString &endereco, quint16 &porta);

/// The service's settings file, and the address it gives (`TERVO_PAINEL_ENDERECO=`);
/// empty when the file or the setting is not there.
constexpr const char *kArquivoConfiguracoes = "/etc/tervo/painel.conf";
QString escutaDasConfiguracoes(const QString &arquivo);

/// Serves the plant view until the process is ended. Runs the application's
/// event loop (a QCoreApplication must exist). Exit code 2 on bad settings or
/// when the address or the database cannot be had.
int executarPainel(const OpcoesPainel &opcoes);

} // namespace tervo::painel
