/*
 * Drives OVPropertyList from outside with values, hand-made bytes and files, and checks what comes
 * back or that an error text is set. The helpers in the unnamed namespace build input:
 * roundTripCases() gives values for write() followed by read(), while nestedXml() and
 * nestedBinary() build documents directly, so that read() meets shapes no sane writer would
 * produce. Refusals are checked on both sides, with canHold() held to the same verdict and message
 * as write(). The last test depends on order: files are written, announced to readAhead(), changed
 * on disk, and only then read with readFile().
 */
#include "platform/foundation/OVPropertyList.h"

#include "support/HostileTexts.h"
#include "support/TestPaths.h"

#include <QDir>

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

namespace {

// One value to write and read back. The label goes into the trace, since the value itself may be
// empty or binary.
struct RoundTripCase
{
    const char *label;
    QVariant value;
};

// Dates are fixed in UTC so that the comparisons do not depend on the time zone of the machine
// running the tests.
QDateTime utc(int y, int m, int d, int h, int min, int s, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc());
}

// Integers are given as qint64, the type the reader hands back. QString() and QByteArray() are
// null, yet still compare equal to the empty values that are read back.
std::vector<RoundTripCase> roundTripCases()
{
    // Puts containers and data below the top level, so a conversion that handles only the
    // outermost value fails. The length 2 is passed because the bytes begin with a zero, at which
    // a plain C string would end.
    QVariantMap nested{{QStringLiteral("list"), QVariantList{qint64(1), QStringLiteral("two"), true}},
                       {QStringLiteral("inner"), QVariantMap{{QStringLiteral("d"), QByteArray("\x00\x01", 2)}}}};
    // The 64-bit cases lie past 32 bits even unsigned: 5000000000 is more than 4294967295. The
    // 1990 date is negative in the binary form, which counts seconds from the start of 2001. The
    // literal of the data case is split because "\x10" would otherwise take the "b" of "binary" as
    // another hex digit; its length is 3 + 6 = 9.
    return {
        {"string", QStringLiteral("Überflug – ✈ & <tag>")},
        {"empty string", QString()},
        {"true", true},
        {"false", false},
        {"zero", qint64(0)},
        {"negative", qint64(-42)},
        {"above 32 bits", qint64(5000000000LL)},
        {"below -32 bits", qint64(-5000000000LL)},
        {"int64 max", std::numeric_limits<qint64>::max()},
        {"int64 min", std::numeric_limits<qint64>::min()},
        {"real", 3.25},
        {"negative real", -1.0e-7},
        {"date", utc(2024, 2, 29, 13, 45, 10)},
        {"date with ms", utc(2019, 7, 1, 0, 0, 0, 250)},
        {"date before 2001", utc(1990, 5, 17, 6, 30, 0)},
        {"data", QByteArray("\x00\xff\x10" "binary", 9)},
        {"empty data", QByteArray()},
        {"array", QVariantList{qint64(1), 2.5, QStringLiteral("x"), false}},
        {"empty array", QVariantList{}},
        {"empty dict", QVariantMap{}},
        {"nested dict", QVariantMap{{QStringLiteral("a"), nested}, {QStringLiteral("b"), QVariantList{nested}}}},
    };
}

// Opens all arrays before closing them, so depth 2 gives <array><array></array></array> inside the
// plist element.
QByteArray nestedXml(int depth)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(depth)
        + QByteArray("</array>").repeated(depth) + "</plist>";
}

// A binary property list of one-element arrays, object i holding object i + 1; the last one
// refers back to the first when cyclic.
QByteArray nestedBinary(int depth, bool cyclic = false)
{
    // The header takes 8 bytes and each linking array 5: a marker and a 4-byte reference. With
    // depth 3 and no cycle the objects start at 8, 13 and 18, and the offset table at 19.
    QByteArray out("bplist00");
    QList<quint32> offsets;
    // Appends the number with its highest byte first, as the format wants: put(258, 4) adds 00 00
    // 01 02.
    auto put = [&out](quint64 value, int width) {
        for (int k = width - 1; k >= 0; --k)
            out.append(char((value >> (8 * k)) & 0xff));
    };
    for (int i = 0; i < depth; ++i) {
        offsets.append(quint32(out.size()));
        // Only a list without a cycle ends in an empty array (0xA0). With a cycle the last object
        // is a one-element array (0xA1) like the others and refers to object 0, so depth 3 gives
        // 0, 1, 2, 0 and so on.
        if (i == depth - 1 && !cyclic) {
            out.append(char(0xA0));
        } else {
            out.append(char(0xA1));
            put(i == depth - 1 ? 0 : quint64(i + 1), 4);
        }
    }
    // The position has to be taken before the offsets are appended, because the trailer must name
    // the start of the table and not its end.
    const quint64 table = quint64(out.size());
    for (quint32 offset : offsets)
        put(offset, 4);
    // The trailer is 32 bytes: 6 zero bytes, the width of an offset and of a reference (4 each,
    // matching the put() calls above), then the object count, the top object 0 and the table
    // position in 8 bytes each. A reader finds everything else from here, so a wrong width makes
    // the whole list unreadable.
    out.append(QByteArray(6, '\0'));
    out.append(char(4));
    out.append(char(4));
    put(quint64(depth), 8);
    put(0, 8);
    put(table, 8);
    return out;
}

}

TEST(FoundationPropertyList, RoundTripsEveryKindInBothForms)
{
    // The reader is never told the form; it has to recognise it from the bytes.
    for (auto format : {OVPropertyList::Format::XML, OVPropertyList::Format::Binary}) {
        for (const RoundTripCase &c : roundTripCases()) {
            SCOPED_TRACE(std::string(c.label) + (format == OVPropertyList::Format::XML ? " (xml)" : " (binary)"));
            OVError error;
            const QByteArray bytes = OVPropertyList::write(c.value, format, &error);
            // An empty array is how write() reports failure. Even an empty string or dictionary
            // gives bytes, as the document around it is still written.
            ASSERT_FALSE(bytes.isEmpty()) << error.description().toStdString();
            if (format == OVPropertyList::Format::Binary)
                EXPECT_TRUE(bytes.startsWith("bplist00"));
            else
                EXPECT_TRUE(bytes.contains("<plist"));
            const auto back = OVPropertyList::read(bytes, &error);
            ASSERT_TRUE(back.has_value()) << error.description().toStdString();
            QVariant expected = c.value;
            // The XML form writes dates to the whole second.
            if (format == OVPropertyList::Format::XML && expected.typeId() == QMetaType::QDateTime) {
                const QDateTime date = expected.toDateTime();
                // Takes off just the milliseconds: 00:00:00.250 becomes 00:00:00. In the binary
                // form the 250 ms must survive, so the expected value is left alone there.
                expected = date.addMSecs(-date.time().msec());
            }
            EXPECT_EQ(*back, expected) << back->toString().toStdString();
        }
    }
}

// QVariant compares numbers across their types, so a plain comparison would not notice a 32-bit
// result. That is why the type ids are checked here. The true in the list makes sure that a
// boolean is not widened to a number along the way.
TEST(FoundationPropertyList, IntegersOfOtherWidthsComeBackAs64Bit)
{
    const auto back = OVPropertyList::read(OVPropertyList::write(QVariantList{int(-7), uint(7), true}));
    ASSERT_TRUE(back);
    const QVariantList list = back->toList();
    // Has to stop the test on failure, as the elements are indexed next.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[0].toLongLong(), -7);
    EXPECT_EQ(list[1].toLongLong(), 7);
    EXPECT_EQ(list[2].typeId(), QMetaType::Bool);
}

// Covers what the writer's own output may not: a DOCTYPE line and indentation between elements.
// The base64 text AAEC stands for the bytes 00 01 02, and the date lies one minute after the start
// of 2001.
TEST(FoundationPropertyList, ReadsHandWrittenXml)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>serverURL</key><string>https://example.invalid/ws</string>
  <key>interval</key><integer>600</integer>
  <key>enabled</key><true/>
  <key>when</key><date>2001-01-01T00:01:00Z</date>
  <key>blob</key><data>AAEC</data>
  <key>empty</key><dict/>
</dict>
</plist>)";
    OVError error;
    const auto value = OVPropertyList::read(xml, &error);
    ASSERT_TRUE(value) << error.description().toStdString();
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("serverURL").toString(), QStringLiteral("https://example.invalid/ws"));
    EXPECT_EQ(map.value("interval").toLongLong(), 600);
    EXPECT_TRUE(map.value("enabled").toBool());
    EXPECT_EQ(map.value("when").toDateTime(), utc(2001, 1, 1, 0, 1, 0));
    EXPECT_EQ(map.value("blob").toByteArray(), QByteArray("\x00\x01\x02", 3));
    // The type is checked because toMap() on a value of another kind also gives an empty map.
    EXPECT_EQ(map.value("empty").typeId(), QMetaType::QVariantMap);
}

TEST(FoundationPropertyList, RefusesBadInputWithAnError)
{
    struct Case
    {
        const char *label;
        QByteArray data;
    };
    // The binary case keeps the 8 header bytes and 4 more, so it looks like a binary list but has
    // lost its trailer. The last case is one byte longer than 64 MiB.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a plist", QByteArray("hello world")},
        {"truncated xml", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>")},
        {"truncated binary", OVPropertyList::write(QVariantMap{{"a", qint64(1)}}, OVPropertyList::Format::Binary).left(12)},
        {"too large", QByteArray(64 * 1024 * 1024 + 1, ' ')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OVError error;
        EXPECT_FALSE(OVPropertyList::read(c.data, &error).has_value());
        EXPECT_FALSE(error.text().isEmpty());
    }
}

TEST(FoundationPropertyList, RefusesValuesItCannotHold)
{
    // The bad value sits at the top, in a list and in a dictionary, so the check must go down into
    // containers. The largest quint64 is refused since it does not fit the signed 64-bit integers
    // used here.
    for (const QVariant &value : {QVariant(), QVariant(QPoint(1, 2)), QVariant(QVariantList{QVariant()}),
                                  QVariant(QVariantMap{{"bad", QVariant::fromValue(QSize(1, 1))}}),
                                  QVariant(std::numeric_limits<quint64>::max())}) {
        OVError error;
        EXPECT_TRUE(OVPropertyList::write(value, OVPropertyList::Format::XML, &error).isEmpty());
        EXPECT_FALSE(error.text().isEmpty());
        OVError checked;
        EXPECT_FALSE(OVPropertyList::canHold(value, &checked));
        // Both calls must give the same reason, so a caller may check first and report that text
        // as if the write had failed.
        EXPECT_EQ(checked.text(), error.text());
    }
    // What it can hold, the check says so too (the user defaults check every value this way).
    for (const QVariant &value : {QVariant(true), QVariant(qint64(-3)), QVariant(QStringLiteral("text")),
                                  QVariant(QVariantMap{{"list", QVariantList{1.5, QByteArray("x")}}})}) {
        EXPECT_TRUE(OVPropertyList::canHold(value));
        EXPECT_FALSE(OVPropertyList::write(value, OVPropertyList::Format::Binary).isEmpty());
    }
}

TEST(FoundationPropertyList, WriteFileReplacesAtomicallyAndKeepsOldFileOnFailure)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet; writeFile() has to create it.
    const QString path = dir.filePath("sub/settings.plist");
    ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{{"k", qint64(1)}}, path));
    ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{{"k", qint64(2)}}, path, OVPropertyList::Format::Binary));
    auto value = OVPropertyList::readFile(path);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toMap().value("k").toLongLong(), 2);

    OVError error;
    // The refused value must leave the binary file of the second write in place, still holding 2.
    EXPECT_FALSE(OVPropertyList::writeFile(QVariant(QPoint()), path, OVPropertyList::Format::XML, &error));
    value = OVPropertyList::readFile(path);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toMap().value("k").toLongLong(), 2);
    // One entry means that neither the successful writes nor the refused one left a temporary file
    // beside the target.
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files).size(), 1);

    EXPECT_FALSE(OVPropertyList::readFile(dir.filePath("missing.plist"), &error));
}

TEST(FoundationPropertyList, DeepNestingIsRefusedNotACrash)
{
    struct Case
    {
        const char *label;
        QByteArray data;
        bool accepted;
    };
    // The accepted depth ends somewhere between 200 and 300 levels in both forms. A million XML
    // levels take about 15 MB (7 + 8 bytes each), well below the 64 MiB of the size case above, so
    // it is the depth that must be refused. The cycle is three objects long but has no end when
    // followed.
    const Case cases[] = {
        {"xml 200 levels", nestedXml(200), true},
        {"xml 300 levels", nestedXml(300), false},
        {"xml a million levels", nestedXml(1000000), false},
        {"binary 200 levels", nestedBinary(200), true},
        {"binary 300 levels", nestedBinary(300), false},
        {"binary 200000 levels", nestedBinary(200000), false},
        {"binary reference cycle", nestedBinary(3, true), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OVError error;
        const auto value = OVPropertyList::read(c.data, &error);
        EXPECT_EQ(value.has_value(), c.accepted) << error.description().toStdString();
        if (!c.accepted) {
            EXPECT_FALSE(error.text().isEmpty());
        }
    }

    // The writer needs a limit of its own, since a value built in memory never passed the reader.
    // Wrapping an empty list 300 times gives 301 levels.
    QVariant deep = QVariantList{};
    for (int i = 0; i < 300; ++i)
        deep = QVariantList{deep};
    OVError error;
    EXPECT_TRUE(OVPropertyList::write(deep, OVPropertyList::Format::Binary, &error).isEmpty());
    EXPECT_FALSE(error.text().isEmpty());
}

// libplist copies every reference to an object: lists whose arrays refer to the same array again
// are refused before it builds anything, while a list that shares its values as a writer does
// (many references to one string) still reads.
TEST(FoundationPropertyList, SharedReferencesAreCountedAsTheyExpand)
{
    // Shows how small such input is: at 127 bytes no limit on the input size would catch it.
    EXPECT_EQ(HostileTexts::sharedReferenceList(7).size(), 127);
    for (const HostileTexts::List &list : HostileTexts::lists()) {
        SCOPED_TRACE(list.name);
        OVError error;
        EXPECT_FALSE(OVPropertyList::read(list.bytes, &error));
        // The code is checked as well as the text, so a refusal that carries a different code does
        // not pass.
        EXPECT_EQ(error.code(), 3);
        EXPECT_FALSE(error.text().isEmpty());
    }
    // 10^5 values from five levels of shared arrays are a list like any other.
    const auto within = OVPropertyList::read(HostileTexts::sharedReferenceList(5));
    ASSERT_TRUE(within);
    EXPECT_EQ(within->toList().size(), 10);
    // Looks three levels down, to see that the shared arrays come back filled at each reference
    // and not just at the first.
    EXPECT_EQ(within->toList().first().toList().first().toList().size(), 10);
    // The real lists among the fuzz seeds (the settings files the app ships) still read.
    const QDir seeds(TestPaths::sourceRoot() + QStringLiteral("/fuzz/corpus/property_list"));
    // Counts the files read. A missing or empty folder gives no names, and without the count the
    // loop would pass having checked nothing.
    int real = 0;
    for (const QString &name : seeds.entryList({QStringLiteral("*.plist")}, QDir::Files)) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        OVError error;
        EXPECT_TRUE(OVPropertyList::read(file.readAll(), &error)) << name.toStdString() << ": " << error.text().toStdString();
        ++real;
    }
    EXPECT_GT(real, 4);
    // A written list of two million entries that all refer to one shared string.
    const QVariantList many(2000000, QStringLiteral("shared"));
    // The number of references alone must not lead to a refusal: a reference to a string expands
    // to one value, however often the string is shared.
    const QByteArray written = OVPropertyList::write(many, OVPropertyList::Format::Binary);
    ASSERT_FALSE(written.isEmpty());
    const auto read = OVPropertyList::read(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toList().size(), 2000000);
}

TEST(FoundationPropertyList, NulByteInsideAnXmlStringIsReadNotACrash)
{
    // libplist's XML reader lets the raw byte in; reading such a string used to abort the process.
    static const char text[] = "<plist version=\"1.0\"><dict><key>name</key><string>modu\0le</string></dict></plist>";
    // The length comes from the array, less the closing zero. Built from the pointer alone, the
    // data would end at the zero inside "modu\0le".
    const QByteArray data(text, sizeof text - 1);
    OVError error;
    const auto value = OVPropertyList::read(data, &error);
    ASSERT_TRUE(value) << error.description().toStdString();
    // The string ends at the zero byte, so the "le" after it is dropped while the rest of the list
    // is still read.
    EXPECT_EQ(value->toMap().value("name").toString(), QStringLiteral("modu"));
}

TEST(FoundationPropertyList, BinaryKeyWithNulIsRefusedNotACrash)
{
    // {"a\0b": "x"} and {"é\0": "x"} as binary property lists: libplist reads such keys with an
    // assertion that aborted the process.
    for (const char *hex : {"62706c6973743030d10102536100625178080b0f000000000000010100000000000000030000000000000000000000000000"
                            "0011",
                            "62706c6973743030d101026200e90000517808"
                            "0b10000000000000010100000000000000030000000000000000000000000000"
                            "0012"}) {
        OVError error;
        EXPECT_FALSE(OVPropertyList::read(QByteArray::fromHex(hex), &error)) << hex;
        // Comparing the whole message ties the refusal to the key; input rejected as merely
        // damaged would give another text.
        EXPECT_EQ(error.text(), QStringLiteral("A key of the property list holds a NUL character."));
    }
}

// What a file read ahead gives is what the file holds when it is asked for: a file changed after
// the worker read it (replaced, written in place to the same size, damaged) is read again.
TEST(FoundationPropertyList, ReadAheadNeverGivesAnOlderFile)
{
    QTemporaryDir dir;
    const auto pathOf = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    // All four start with the value 1, so a 1 from any file but "kept.plist" later on is a stale
    // value.
    for (const char *name : {"kept.plist", "replaced.plist", "rewritten.plist", "damaged.plist"})
        ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{{"k", qint64(1)}}, pathOf(name)));
    OVPropertyList::readAhead({pathOf("kept.plist"), pathOf("replaced.plist"), pathOf("rewritten.plist"),
                               pathOf("damaged.plist"), pathOf("missing.plist")});
    // The worker has read them by now, or will read what is there when it comes to them.
    QThread::msleep(200);

    ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{{"k", qint64(2)}}, pathOf("replaced.plist")));
    {
        // Changes one digit without replacing the file, so neither its size nor its inode gives
        // the change away.
        QFile file(pathOf("rewritten.plist"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf("<integer>1</integer>");
        ASSERT_GE(at, 0);
        // "<integer>" is 9 characters long, so at + 9 is the digit itself.
        bytes[at + 9] = '3';
        // readAll() left the position at the end; without the seek the bytes would be appended and
        // the file would grow.
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    {
        // The block closes the file, and so flushes it, before anything is read back.
        QFile file(pathOf("damaged.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<plist><dict><key>k");
    }

    // Each read once: the first read of a path is the one that takes what was read ahead.
    const struct
    {
        const char *name;
        qint64 value;
    } expected[] = {{"kept.plist", 1}, {"replaced.plist", 2}, {"rewritten.plist", 3}};
    for (const auto &file : expected) {
        SCOPED_TRACE(file.name);
        const std::optional<QVariant> value = OVPropertyList::readFile(pathOf(file.name));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->toMap().value("k").toLongLong(), file.value);
    }
    OVError error;
    // Must fail with an error and not fall back on the intact value 1 that may have been read
    // ahead.
    EXPECT_FALSE(OVPropertyList::readFile(pathOf("damaged.plist"), &error));
    EXPECT_FALSE(error.description().isEmpty());
    EXPECT_FALSE(OVPropertyList::readFile(pathOf("missing.plist"), &error));
}
