// A failed assertion on a Qt value shows the value, not the object's bytes.
#include <QPoint>
#include <QRect>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>

TEST(QtPrinters, ShowTheValues)
{
    using testing::PrintToString;
    EXPECT_EQ(PrintToString(QStringLiteral("Ok \"Ü\"\n")), "\"Ok \\\"Ü\\\"\\n\"");
    EXPECT_EQ(PrintToString(QString()), "null QString");
    // A null string inside a list prints as an empty pair of quotes; only a null string printed by
    // itself is named as null.
    EXPECT_EQ(PrintToString(QStringList{QStringLiteral("a"), QString()}), "{\"a\", \"\"}");
    // The explicit length 3 keeps the zero byte and the K; built from the literal alone, the array
    // would end at the zero and hold just P.
    EXPECT_EQ(PrintToString(QByteArray("P\x00K", 3)), "b\"P\\x00K\" (3 bytes)");
    EXPECT_EQ(PrintToString(QUrl(QStringLiteral("https://a.localhost/x"))), "QUrl(https://a.localhost/x)");
    EXPECT_EQ(PrintToString(QPoint(3, -4)), "QPoint(3, -4)");
    EXPECT_EQ(PrintToString(QRect(1, 2, 30, 40)), "QRect(1, 2, 30 x 40)");
    EXPECT_EQ(PrintToString(QVariant(42)), "QVariant(int, 42)");
    EXPECT_EQ(PrintToString(QVariant()), "invalid QVariant");
}
