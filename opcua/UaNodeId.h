#pragma once

#include "UaBinario.h"

namespace tervo::opcua {

/// Parses a tag name as a NodeId in its standard string form: "ns=2;s=Linha1.Caixa",
/// "ns=2;i=1001", "i=85", "ns=3;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63". A name
/// in no such form is a string identifier in namespace 1 (the PLC's own).
std::optional<NodeId> nodeIdDeTexto(std::string_view nome);
/// The standard string form ("ns=" left out for namespace 0).
std::string textoDeNodeId(const NodeId &id);

} // namespace tervo::opcua
