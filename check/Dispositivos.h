#pragma once

#include "Verificacao.h"

#include <QString>

#include <optional>

namespace tervo {
struct TParametrizacaoPeriferico;
}

namespace tervo::check {

// The device items of the report: ports are opened and closed, connections
// made and dropped; nothing is written to a device but a network printer's
// status question and the test label asked for.

/// A controller that connects to the station: the station must be able to listen on `porta`.
ItemVerificacao portaEscutaLivre(const QString &rotulo, const QString &fornecedor, int porta);
/// Whether the plant view can listen on `endereco`:`porta` (or already does there).
ItemVerificacao enderecoPainelLivre(const QString &endereco, quint16 porta);
/// A controller the station connects to: its server accepts a connection.
ItemVerificacao servidorAcessivel(const QString &rotulo, const QString &fornecedor, const QString &host, int porta);
/// A controller behind OPC tags: the OPC client library loads and the server `servidor` accepts it.
ItemVerificacao servidorOpcAcessivel(const QString &rotulo, const QString &servidor);
/// A serial port by its configured name: resolvable through the alias folder, then openable.
ItemVerificacao portaSerialResolvida(const QString &rotulo, const QString &nome);
ItemVerificacao portaSerialAbre(const QString &rotulo, const QString &nome);
/// The scale of the record sends a whole packet within `esperaMs` (serial or network).
ItemVerificacao balancaEnviaPacote(const TParametrizacaoPeriferico &r, int esperaMs);
/// A printer port is reachable in the form the station prints to it.
ItemVerificacao impressoraAcessivel(const QString &rotulo, const QString &porta);
/// What a network printer says of itself (~HS): ready, a fault that keeps
/// labels back, or no answer (status unknown: labels go on as they would).
/// Nothing for other ports.
std::optional<ItemVerificacao> statusImpressora(const QString &rotulo, const QString &porta);
/// Sends one test label to the port.
ItemVerificacao etiquetaDeTeste(const QString &rotulo, const QString &porta);

} // namespace tervo::check
