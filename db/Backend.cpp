#include "Backend.h"

#include "DbError.h"

namespace tervo::db {

Ticket Backend::send(const PreparedStatement &stmt, const QVector<QVariant> &values)
{
    const Ticket t = nextTicket();
    try {
        m_answers.emplace(t, execute(stmt, values));
    } catch (const ConnectionLost &) {
        throw;  // the caller notes the loss now, as for a statement run at once
    } catch (...) {
        m_answers.emplace(t, std::current_exception());
    }
    return t;
}

Ticket Backend::sendScript(const QString &sql)
{
    const Ticket t = nextTicket();
    try {
        executeScript(sql);
        m_answers.emplace(t, ResultSet{});
    } catch (const ConnectionLost &) {
        throw;
    } catch (...) {
        m_answers.emplace(t, std::current_exception());
    }
    return t;
}

ResultSet Backend::receive(Ticket ticket)
{
    auto it = m_answers.find(ticket);
    if (it == m_answers.end())
        throw Error(QStringLiteral("Resposta de comando enviado não encontrada"));
    Answer a = std::move(it->second);
    m_answers.erase(it);
    if (auto *e = std::get_if<std::exception_ptr>(&a))
        std::rethrow_exception(*e);
    return std::move(std::get<ResultSet>(a));
}

void Backend::discard(Ticket ticket)
{
    try {
        receive(ticket);
    } catch (const ConnectionLost &) {
        throw;
    } catch (...) {
    }
}

} // namespace tervo::db
