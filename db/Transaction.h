#pragma once

#include <QString>

#include <mutex>

namespace tervo::db {

class Database;

/// One transaction on a database component, as a scope: begun when made,
/// kept by Commit(), rolled back when the scope ends without it (an error
/// escaping it, for one). A scope made while another is open on the same
/// component becomes a savepoint of it, so a step that tolerates its own
/// failure can roll back just that step.
///
/// The scope holds the component's lock from beginning to end: statements of
/// other threads wait until it ends and never slip into it. So a thread must
/// not wait on another thread while it holds one (the other may be waiting
/// for the database): commit first.
class Transaction {
public:
    explicit Transaction(Database &database);
    /// On the component of that name (the alias queries bind to).
    explicit Transaction(const QString &databaseName = QStringLiteral("Data_Base"));
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Makes the work of the scope stand (releases the savepoint of a nested one).
    void Commit();
    /// Undoes the work of the scope; the scope is then done.
    void Rollback();

    /// True while the calling thread holds an open transaction on any component.
    static bool abertaNestaThread();

private:
    void terminar(bool confirmar);

    Database &m_database;
    std::unique_lock<std::recursive_mutex> m_lock;
    int m_nivel = 0;  // 0: the transaction itself; n: its n-th nested savepoint
    bool m_ativa = false;
};

} // namespace tervo::db
