#include "Transaction.h"

#include "Database.h"
#include "DbError.h"

#include <QDebug>

namespace tervo::db {

namespace {

thread_local int t_abertas = 0;  // transactions and savepoints this thread holds open

Database &componente(const QString &nome)
{
    Database *db = Database::find(nome);
    if (!db)
        throw Error(QStringLiteral("Banco de dados '%1' não encontrado").arg(nome));
    return *db;
}

QString savepoint(int nivel) { return QStringLiteral("tervo_sp_%1").arg(nivel); }

} // namespace

Transaction::Transaction(const QString &databaseName) : Transaction(componente(databaseName)) {}

Transaction::Transaction(Database &database) : m_database(database), m_lock(database.m_mutex)
{
    m_nivel = m_database.m_nivelTransacao;
    const bool jaPerdida = m_database.m_lost;
    bool enviado = false;
    const auto comecar = [this, &enviado](Backend &backend) {
        enviado = true;
        // PostgreSQL: sent ahead, answered with the scope's first statement,
        // unless the session was idle a while: then the BEGIN is waited for, so
        // that a dead path is found here and the BEGIN goes to a new session.
        if (backend.errorSpoilsTransaction() && (m_nivel > 0 || backend.beginMayGoUnanswered())) {
            const Ticket t = backend.sendScript(m_nivel == 0 ? QStringLiteral("BEGIN")
                                                            : QStringLiteral("SAVEPOINT ") + savepoint(m_nivel));
            m_database.m_sent.push_back({t, m_nivel + 1});
            return;
        }
        if (m_nivel == 0) {
            // SQLite: take the write lock now, so two writers never deadlock upgrading a read lock.
            backend.executeScript(backend.kind() == BackendKind::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                        : QStringLiteral("BEGIN"));
        } else {
            backend.executeScript(QStringLiteral("SAVEPOINT ") + savepoint(m_nivel));
        }
    };
    try {
        m_database.onBackend(comecar);
    } catch (const ConnectionLost &perda) {
        // A session the server or the network dropped while it was idle is found
        // by this BEGIN itself. Nothing of the transaction ran yet, so it begins
        // once more on a session opened again now, instead of failing whatever
        // it was for (a box on the line). A loss already known is not retried:
        // a network that takes connections and then goes silent would hold the
        // caller twice as long.
        if (jaPerdida || !enviado || m_nivel != 0)
            throw;
        qInfo().noquote() << QStringLiteral("Sessão do banco de dados perdida; transação iniciada em nova sessão:")
                          << perda.message();
        m_database.onBackend(comecar);
    }
    ++m_database.m_nivelTransacao;
    ++t_abertas;
    m_ativa = true;
}

Transaction::~Transaction()
{
    if (!m_ativa)
        return;
    try {
        terminar(false);
    } catch (...) {
        // The connection is gone or the server already ended the transaction: nothing stands.
    }
}

void Transaction::Commit() { terminar(true); }

void Transaction::Rollback() { terminar(false); }

bool Transaction::abertaNestaThread() { return t_abertas > 0; }

void Transaction::terminar(bool confirmar)
{
    if (!m_ativa)
        throw Error(QStringLiteral("Transação já encerrada"));
    // Whatever happens below, this scope is over.
    m_ativa = false;
    --t_abertas;
    if (m_database.m_nivelTransacao != m_nivel + 1)  // an inner scope still open, or the connection replaced
        throw Error(QStringLiteral("Transação encerrada fora de ordem"));
    --m_database.m_nivelTransacao;
    Backend *backend = m_database.m_backend.get();
    if (!backend)
        throw DatabaseError(QStringLiteral("Banco de dados %1 não conectado").arg(m_database.databaseName()));
    const QString sp = savepoint(m_nivel);
    const QString desfazer = m_nivel == 0 ? QStringLiteral("ROLLBACK")
                                          : QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(sp);
    if (confirmar) {
        Ticket fim = 0;
        try {
            const QString confirmacao = m_nivel == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT ") + sp;
            if (backend->errorSpoilsTransaction()) {
                // Any failure of the statements still unanswered spoiled the block,
                // so the COMMIT goes out with them (the server makes it a rollback
                // then) and their first error is the one thrown.
                fim = backend->sendScript(confirmacao);
                m_database.collectSent(m_nivel, true);
                backend->receive(std::exchange(fim, 0));
            } else {
                m_database.collectSent(m_nivel, true);
                // The server ends a failed transaction's COMMIT as a rollback without an error.
                if (m_nivel == 0 && backend->transactionFailed())
                    throw DatabaseError(QStringLiteral("Transação com erro não confirmada"));
                backend->executeScript(confirmacao);
            }
            if (m_nivel == 0)
                m_database.m_counters.commits.fetch_add(1, std::memory_order_relaxed);
            return;
        } catch (const ConnectionLost &e) {
            // Whether the server got the COMMIT is unknown; nothing is left to roll back here.
            m_database.collectSent(m_nivel, false);
            m_database.dropAnswer(fim);
            m_database.noteLost(e.message());
            throw;
        } catch (...) {
            // A commit that failed may leave the transaction open (SQLite when busy): undo it.
            try {
                m_database.collectSent(m_nivel, false);
                m_database.dropAnswer(fim);
                backend->executeScript(desfazer);
            } catch (...) {
            }
            throw;
        }
    }
    try {
        m_database.collectSent(m_nivel, false);
        backend->executeScript(desfazer);
    } catch (const ConnectionLost &e) {
        m_database.noteLost(e.message());  // the server rolled it back when the session ended
        throw;
    }
}

} // namespace tervo::db
