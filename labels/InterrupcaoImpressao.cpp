#include "InterrupcaoImpressao.h"

namespace tervo {

namespace {
// The run's own flag, for the output routines it calls on its thread.
thread_local const std::atomic<bool> *t_parar = nullptr;
} // namespace

InterrupcaoImpressao::InterrupcaoImpressao(const std::atomic<bool> &parar) : m_anterior(t_parar) { t_parar = &parar; }

InterrupcaoImpressao::~InterrupcaoImpressao() { t_parar = m_anterior; }

bool InterrupcaoImpressao::solicitada() { return t_parar && t_parar->load(); }

} // namespace tervo
