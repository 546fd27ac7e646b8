#pragma once

#include <QString>

namespace tervo {

/// A number written with a numeric picture: each "0" is a digit padded with
/// zeros, "#" an optional digit, anything else literal text.
QString formatarComMascara(qint64 valor, const QString &mascara);

/// The box number rule: the next value of TERVO_PCP.SQ_NUMERO_CAIXA in the
/// company's picture (else eight digits), followed by the line's three-digit
/// plant code when the company asks for it. Empty when any step fails.
/// `codigoFabrica` receives the line's plant code (empty when unreadable).
QString GerarNumeroCaixa(double idLinhaProducao, QString *codigoFabrica = nullptr);

} // namespace tervo
