#include "RejeicoesPendentes.h"

#include <utility>

namespace tervo {

std::optional<LinhaRejeicao> RejeicoesPendentes::guardar(LinhaRejeicao linha)
{
    std::lock_guard lock(m_mutex);
    std::optional<LinhaRejeicao> perdida;
    if (m_linhas.size() >= kMaximo)
        perdida = m_linhas.takeFirst();
    m_linhas.append(std::move(linha));
    return perdida;
}

QList<LinhaRejeicao> RejeicoesPendentes::tomarTodas()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_linhas, {});
}

void RejeicoesPendentes::devolver(QList<LinhaRejeicao> linhas)
{
    std::lock_guard lock(m_mutex);
    linhas.append(std::move(m_linhas));
    m_linhas = std::move(linhas);
    while (m_linhas.size() > kMaximo)
        m_linhas.removeFirst();
}

int RejeicoesPendentes::tamanho() const
{
    std::lock_guard lock(m_mutex);
    return int(m_linhas.size());
}

} // namespace tervo
