#include "ConnectionUrl.h"

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::db;

TEST(ConnectionUrl, RedactionHidesEveryPasswordLibpqWouldTake)
{
    const struct {
        const char *uri;
        const char *redigido;
    } casos[] = {
        {"postgresql://u:segredo@h:5432/db", "postgresql://u:***@h:5432/db"},
        {"postgres://u:se%67redo@h/db?password=outro&sslmode=disable",
         "postgres://u:***@h/db?password=***&sslmode=disable"},
        {"postgresql://h/db?pass%77ord=segredo", "postgresql://h/db?pass%77ord=***"},
        // libpq's user part runs to the first "@" or "/": a "?" in it is password.
        {"postgresql://postgres:?segredo@127.0.0.1:5432/postgres", "postgresql://postgres:***@127.0.0.1:5432/postgres"},
        // A "#" ends nothing for libpq.
        {"postgresql://h/db#?password=segredo", "postgresql://h/db#?password=***"},
        {"postgresql://u@h/db", "postgresql://u@h/db"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.uri);
        const auto url = ConnectionUrl::parse(QString::fromUtf8(c.uri));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->redacted().toStdString(), std::string(c.redigido));
    }
}

TEST(ConnectionUrl, AnAddressLibpqRefusesIsNoAddress)
{
    // libpq's refusal would quote the whole text, password and all.
    for (const char *uri : {"postgresql://u:segredo@h/db?password=a&b", "postgresql://u:se%zzgredo@h/db",
                            "postgresql://u:segredo@[h/db"})
        EXPECT_FALSE(ConnectionUrl::parse(QString::fromUtf8(uri))) << uri;
    EXPECT_TRUE(ConnectionUrl::parse(QStringLiteral("postgresql://u:segredo@h/db?sslmode=disable")));
    EXPECT_EQ(ConnectionUrl::parse(QStringLiteral("sqlite:/tmp/a.db"))->target, QStringLiteral("/tmp/a.db"));
}
