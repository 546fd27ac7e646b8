#include "Backend.h"

#include "DbError.h"

namespace tervo::db {

// In the process there is no wait to share: run at once and throw at once, as
// some errors (a full disk, a trigger's RAISE(ROLLBACK)) end the transaction
// inside the engine and nothing after them may run.
Ticket Backend::send(const PreparedStatement &stmt, const QVector<QVariant> &values)
{
    ResultSet rs = execute(stmt, values);
    const Ticket t = nextTicket();
    m_answers.emplace(t, std::move(rs));
    return t;
}

Ticket Backend::sendScript(const QString &sql)
{
    executeScript(sql);
    const Ticket t = nextTicket();
    m_answers.emplace(t, ResultSet{});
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
