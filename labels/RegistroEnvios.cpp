/*
 * Scopes nest per thread: each constructor becomes current and remembers the previous one, the
 * destructor restores it, and anotar fills the innermost.
 */
#include "RegistroEnvios.h"

namespace tervo {

namespace {
thread_local RegistroEnvios *t_atual = nullptr;
}

RegistroEnvios::RegistroEnvios() : m_anterior(t_atual) { t_atual = this; }

RegistroEnvios::~RegistroEnvios() { t_atual = m_anterior; }

void RegistroEnvios::anotar(EnvioEtiqueta envio)
{
    if (t_atual)
        t_atual->envios.push_back(std::move(envio));
}

} // namespace tervo
