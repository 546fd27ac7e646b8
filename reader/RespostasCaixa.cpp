/*
 * Keeps, for each box string, whether a run has taken it and what answer it earned, all under one
 * mutex. tomar either claims the box or reports its standing answer; responder records that
 * answer, or drops the entry when it is Nunca; abandonar frees a claim that was never answered.
 * Answered entries are also queued by order number, and the oldest beyond kMaxGuardadas are
 * forgotten.
 */
#include "RespostasCaixa.h"

namespace tervo {

RespostasCaixa::Consulta RespostasCaixa::tomar(const QString &caixa)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_caixas.constFind(caixa);
    if (it != m_caixas.cend()) {
        if (!it->respondida)
            return {Situacao::EmAndamento, {}};
        // An answer older than m_validade no longer stands, nor does an EnquantoUltima one once
        // another box was taken; either way the box is taken again.
        const bool vigente = std::chrono::steady_clock::now() - it->quando <= m_validade;
        if (vigente && (it->vale == Vale::Sempre || (it->vale == Vale::EnquantoUltima && caixa == m_ultima)))
            return {Situacao::Respondida, it->resposta};
    }
    // A rejection sent again after other boxes is a box fed again: it is looked at anew.
    m_caixas.insert(caixa, Entrada{});
    m_ultima = caixa;
    return {Situacao::Nova, {}};
}

void RespostasCaixa::responder(const QString &caixa, const QString &resposta, Vale vale)
{
    std::lock_guard lock(m_mutex);
    if (vale == Vale::Nunca) {
        m_caixas.remove(caixa);
        return;
    }
    // A fresh number per answer lets the trimming loop tell this answer apart from a later one of
    // the same box.
    const quint64 ordem = m_proxima++;
    m_caixas.insert(caixa, Entrada{true, resposta, vale, ordem, std::chrono::steady_clock::now()});
    m_respondidas.emplace_back(caixa, ordem);
    while (m_respondidas.size() > size_t(kMaxGuardadas)) {
        const auto [antiga, quando] = m_respondidas.front();
        m_respondidas.pop_front();
        // Only that answer: the same box may have been answered again since.
        const auto it = m_caixas.constFind(antiga);
        if (it != m_caixas.cend() && it->respondida && it->ordem == quando)
            m_caixas.remove(antiga);
    }
}

void RespostasCaixa::abandonar(const QString &caixa)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_caixas.constFind(caixa);
    if (it != m_caixas.cend() && !it->respondida)
        m_caixas.remove(caixa);
}

} // namespace tervo
