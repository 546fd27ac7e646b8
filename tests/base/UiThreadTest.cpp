#include "DbFixture.h"

#include "DbError.h"
#include "TcpClient.h"
#include "Transaction.h"
#include "UiThread.h"

#include <QApplication>

#include <atomic>
#include <thread>

using namespace tervo;

namespace {
class UiThreadTest : public test::DbTest {};
} // namespace

TEST_P(UiThreadTest, AWorkerHoldingATransactionMayNotWaitForTheUiThread)
{
    bool recusada = false;
    std::atomic<bool> semEspera{false};
    std::thread worker([&] {
        db::Transaction t;
        // The UI thread may itself be waiting for the database this worker holds.
        try {
            runOnUiThread([] {}, true);
        } catch (const db::Error &) {
            recusada = true;
        }
        runOnUiThread([] {}, false);  // queueing without waiting is harmless
        semEspera = true;
        t.Commit();
    });
    while (!semEspera)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(recusada);
    std::atomic<bool> executou{false};
    std::thread depois([&] { runOnUiThread([&] { executou = true; }, true); });
    EXPECT_TRUE(test::pumpUntil([&] { return executou.load(); }));
    depois.join();
}

INSTANTIATE_TEST_SUITE_P(Backends, UiThreadTest, TERVO_BACKENDS);
