#pragma once

#include "HostOptions.h"
#include "tervo_producao.h"

namespace tervo::host {

/// Prepares the host's own session as the ERP client does after its login
/// (formats and company) and leaves the session parameters for the plug-in.
/// The parameter rows belong to this session: another station's host neither
/// sees nor clears them, and the plug-in reads only these.
void prepararSessao(const TervoDbHandle &handle, const HostOptions &options);

} // namespace tervo::host
