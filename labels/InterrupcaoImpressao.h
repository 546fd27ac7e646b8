#pragma once

#include <atomic>

namespace tervo {

/// While in scope, the printer output started on this thread gives up as soon
/// as `parar` is set: a label run that its caller has given up on must not
/// reach the printer afterwards.
class InterrupcaoImpressao {
public:
    explicit InterrupcaoImpressao(const std::atomic<bool> &parar);
    ~InterrupcaoImpressao();
    InterrupcaoImpressao(const InterrupcaoImpressao &) = delete;
    InterrupcaoImpressao &operator=(const InterrupcaoImpressao &) = delete;

    /// Whether the run on this thread was asked to stop.
    static bool solicitada();

private:
    const std::atomic<bool> *m_anterior;
};

} // namespace tervo
