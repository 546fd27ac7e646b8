#pragma once

#include <QByteArray>
#include <QHash>

#include <memory>

namespace tervo::painel {

/// What every viewer is shown, read once per interval and shared: the plant's
/// JSON and each line's, with the version at which each last changed (an
/// event's id). Never changed once published.
struct RetratoPainel {
    QByteArray planta;
    quint64 versaoPlanta = 0;
    QHash<int, QByteArray> linhas;
    QHash<int, quint64> versaoLinha;
};

using RetratoCompartilhado = std::shared_ptr<const RetratoPainel>;

} // namespace tervo::painel
