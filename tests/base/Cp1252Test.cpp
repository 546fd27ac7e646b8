#include "Cp1252.h"

#include <gtest/gtest.h>

using namespace tervo;

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos += char(b);
    EXPECT_EQ(toCp1252(fromCp1252(todos)), todos);
    EXPECT_EQ(fromCp1252("\x80\x9f\x81"), QString::fromUtf8("\u20ac\u0178\u0081"));
}

TEST(Cp1252, ControlCharactersWhoseByteMeansSomethingElseBecomeQuestionMarks)
{
    // 0x86 is the dagger: U+0086 has no byte of its own and must not print as one.
    EXPECT_EQ(toCp1252(QString(QChar(0x86))), QByteArray("?"));
    EXPECT_EQ(toCp1252(QString(QChar(0x80))), QByteArray("?"));
    // The five undefined positions keep their control characters both ways.
    for (const char16_t u : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(toCp1252(QString(QChar(u))), QByteArray(1, char(u))) << int(u);
    EXPECT_EQ(toCp1252(QString::fromUtf8("\u20ac\u4e2d")), QByteArray("\x80?"));
}
