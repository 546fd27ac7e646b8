#pragma once

#include "UaBinario.h"

struct WTValor;

namespace tervo::opcua {

/// The built-in type a node's values are written as: its DataType when that is
/// a built-in one, else the type of its current value; Nulo when neither says.
TipoUa tipoDeEscrita(const NodeId &tipoDado, const std::optional<Valor> &atual);
/// A read value as the station takes it: integers as integers, everything else
/// that has a text as single-byte text; arrays and structures as empty.
void paraWT(const Valor &v, WTValor &saida);
/// The station's value (text or integer) converted to `tipo`; nothing when it does not fit.
std::optional<Valor> deWT(const WTValor &v, TipoUa tipo);

} // namespace tervo::opcua
