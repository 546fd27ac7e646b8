#include "Mailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tervo;
using Clock = std::chrono::steady_clock;

TEST(MailboxTest, AWaitListeningToMailboxesWakesForANewMessageNotForItsDeadline)
{
    Mailbox leitor, esteira;
    Campainha campainha;
    const Clock::time_point prazo = Clock::now() + std::chrono::minutes(5);
    Clock::time_point acordou;
    QString lida;
    {
        const Escuta escuta(campainha, {&leitor, &esteira});
        const quint64 visto = campainha.toques();
        std::thread remetente([&] { esteira.push(QStringLiteral("caixa 1"), 7); });
        campainha.esperar(visto, prazo);
        acordou = Clock::now();
        quint64 origem = 0;
        lida = esteira.take(&origem);
        remetente.join();
        EXPECT_EQ(origem, 7u);
    }
    EXPECT_LT(acordou, prazo);
    EXPECT_EQ(lida, QStringLiteral("caixa 1"));
}

TEST(MailboxTest, ARingBetweenALookAndTheWaitIsNotLostAndAFinishedListenerHearsNothing)
{
    Mailbox caixa;
    Campainha campainha;
    quint64 visto = 0;
    {
        const Escuta escuta(campainha, {&caixa});
        visto = campainha.toques();
        caixa.set(QStringLiteral("peso"));  // before the wait begins
        campainha.esperar(visto, Clock::now() + std::chrono::minutes(5));
        EXPECT_EQ(campainha.toques(), visto + 1);
    }
    caixa.push(QStringLiteral("depois"));
    EXPECT_EQ(campainha.toques(), visto + 1);
}
