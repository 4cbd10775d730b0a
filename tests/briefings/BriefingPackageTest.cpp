/*
 * Tests packing a briefing's flight folder into a package and expanding one again: round trips,
 * refused packages, size limits, locking, reuse of an unchanged package and rewriting eff.xml. A
 * package is an outer zip holding a hash list, eff.lst, and an inner zip, eff.dat, with the flight
 * folder's files. Many tests build a package with fixture helpers, place it at the briefing's
 * localPath, expand it and compare folder trees with a snapshot taken earlier. Some change state
 * outside any briefing, such as the expanded size limit or the process's own file-size limit,
 * which then holds for later calls too.
 */
#include "BriefingStoreFixture.h"

#include "briefings/model/BriefingPackage.h"
#include "model/arinc/ArincSubFolder.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/files/OVZipArchive.h"
#include "preferences/OVPreferences.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QDirIterator>
#include <QSet>
#include <QXmlStreamReader>
#include <QProcess>
#include <QRandomGenerator>
#include <atomic>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

#include <zlib.h>

namespace {

QMap<QString, QByteArray> treeOf(const QString &root)
{
    return FixtureBuilders::readTree(root);
}

// Counts over the whole context, so a flight folder row left behind without a briefing is noticed
// too, which briefing->arincEFF() could not show.
int arincEFFCount(OVManagedObjectContext *context)
{
    return context->executeFetchRequest(ArincEFF::fetchRequest()).size();
}

// Every path below root, files and folders, for "nothing else was written" checks.
QStringList allPaths(const QString &root)
{
    QStringList out;
    // Hidden is needed to see staging folders, whose names start with a dot; System adds entries
    // such as broken links.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A zip holding one file "zeros.bin" of `size` zero bytes, deflated as it goes, so that a
// gigabyte never sits in memory or on disk.
bool writeZeroBomb(const QString &path, qint64 size)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray name("zeros.bin");
    // Zip fields are little-endian: le32 of 0x04034b50 appends 50 4b 03 04, the bytes a local
    // header begins with. The shifts make this independent of the machine's byte order.
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, quint32 v) { le16(b, quint16(v & 0xffff)); le16(b, quint16(v >> 16)); };

    // The local header carries the checksum and is written first, so the checksum is worked out in
    // a pass of its own. For 1 GiB this feeds the same 1 MiB block 1024 times; std::min shortens
    // the last round when size is not a multiple of the block.
    uLong crc = crc32(0L, Z_NULL, 0);
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 done = 0; done < size; done += zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(std::min<qint64>(zeros.size(), size - done)));

    QByteArray local;
    // Method 8 is deflate. The compressed size is not known yet and goes in as 0; the uncompressed
    // size and the name length are final.
    le32(local, 0x04034b50); le16(local, 20); le16(local, 0); le16(local, 8); le16(local, 0); le16(local, 0x21);
    le32(local, quint32(crc)); le32(local, 0); le32(local, quint32(size)); le16(local, quint16(name.size())); le16(local, 0);
    local += name;
    out.write(local);

    // Negative window bits make zlib write raw deflate data without its own header and trailer,
    // which is the form a zip entry holds.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray buffer(1 << 16, '\0');
    qint64 fed = 0;
    quint32 compressed = 0;
    int flush = Z_NO_FLUSH;
    // Input is refilled once zlib has used up the last block, since a full output buffer can leave
    // some of it unread. The flush mode turns to Z_FINISH when the last block has been handed
    // over. A call that fills the output completely may have more to give, so the loop ends only
    // when a Z_FINISH call left room in the buffer.
    do {
        if (stream.avail_in == 0 && fed < size) {
            const qint64 n = std::min<qint64>(zeros.size(), size - fed);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream.avail_in = uInt(n);
            fed += n;
        }
        flush = fed >= size ? Z_FINISH : Z_NO_FLUSH;
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        deflate(&stream, flush);
        const int produced = buffer.size() - int(stream.avail_out);
        out.write(buffer.constData(), produced);
        // The count is 32 bits wide like the header field it ends up in, so the compressed data
        // must stay below 4 GiB.
        compressed += quint32(produced);
    } while (!(flush == Z_FINISH && stream.avail_out != 0));
    deflateEnd(&stream);

    // The position right after the data is where the central directory starts; the end record
    // needs it so that readers can find the entry.
    const qint64 centralOffset = out.pos();
    QByteArray central;
    // The central entry repeats the local header's values, this time with the real compressed
    // size. 0100644u << 16 puts the Unix mode of a plain file into the upper half of the external
    // attributes; the last field, 0, is the offset of the local header.
    le32(central, 0x02014b50); le16(central, 0x031e); le16(central, 20); le16(central, 0); le16(central, 8);
    le16(central, 0); le16(central, 0x21); le32(central, quint32(crc)); le32(central, compressed);
    le32(central, quint32(size)); le16(central, quint16(name.size())); le16(central, 0); le16(central, 0);
    le16(central, 0); le16(central, 0); le32(central, 0100644u << 16); le32(central, 0);
    central += name;
    QByteArray end;
    le32(end, 0x06054b50); le16(end, 0); le16(end, 0); le16(end, 1); le16(end, 1);
    le32(end, quint32(central.size())); le32(end, quint32(centralOffset)); le16(end, 0);
    out.write(central);
    out.write(end);
    // The sizes in the local header are patched in now that they are known.
    out.seek(18);
    // Offset 18 is the compressed size field: the signature takes 4 bytes, version, flags, method,
    // time and date 2 each, and the checksum 4.
    QByteArray sizes;
    le32(sizes, compressed);
    out.write(sizes);
    return out.flush();
}

// What a reader makes of EFUSUB's children outside the model's parts, in order: elements with
// their namespaces, attributes and texts, comments, instructions and loose text, each as one
// line; spelling (prefixes, references, quotes) does not show.
QStringList carriedContentAsRead(const QByteArray &xml)
{
    QStringList lines;
    QXmlStreamReader reader(xml);
    QSet<QString> modelled;
    // Depth is 1 inside the root and 2 inside one of its children. inModelled is decided at a
    // child's start and cleared when its end brings depth back to 1, so everything below a
    // modelled part is skipped.
    int depth = 0;
    bool inModelled = false;
    QString folderURI;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 1)
                folderURI = reader.namespaceUri().toString();
            if (depth == 2) {
                const QString name = reader.name().toString();
                // A child belongs to the model if it has no prefix, shares the root's namespace,
                // bears one of the three names and is the first of that name. Of two SubFolder
                // elements the second is therefore listed as carried content, and so is a prefixed
                // ops:SubFolder.
                inModelled = reader.prefix().isEmpty() && reader.namespaceUri() == folderURI && !modelled.contains(name)
                             && (name == QLatin1String("M633Header") || name == QLatin1String("M633SupplementaryHeader")
                                 || name == QLatin1String("SubFolder"));
                if (inModelled)
                    modelled.insert(name);
            }
            if (depth >= 2 && !inModelled) {
                // Attribute order means nothing in XML, so the list is sorted; namespace and local
                // name identify an attribute whatever its prefix.
                QStringList attributes;
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    attributes << QStringLiteral("{%1}%2=%3").arg(attribute.namespaceUri(), attribute.name(), attribute.value());
                attributes.sort();
                lines << QStringLiteral("<{%1}%2 %3>").arg(reader.namespaceUri(), reader.name(), attributes.join(QLatin1Char(' ')));
            }
        } else if (reader.isEndElement()) {
            // Checked before depth is lowered, because the end of a carried child at depth 2 still
            // has to be listed.
            if (depth >= 2 && !inModelled)
                lines << QStringLiteral("</%1>").arg(reader.name());
            if (--depth == 1)
                inModelled = false;
        } else if (depth >= 1 && !inModelled && !reader.isWhitespace()
                   && (reader.isCharacters() || reader.isComment() || reader.isProcessingInstruction())) {
            const QString text = reader.isProcessingInstruction()
                                     ? reader.processingInstructionTarget().toString() + QLatin1Char(' ') + reader.processingInstructionData().toString()
                                     : reader.text().toString();
            // The reader may deliver one stretch of text in pieces, for instance around a CDATA
            // section. Joining them makes "x" followed by "y" in CDATA the same as plain "xy".
            if (!lines.isEmpty() && lines.last().startsWith(QLatin1String("text:")) && reader.isCharacters())
                lines.last() += text;
            else
                lines << (reader.isCharacters() ? QStringLiteral("text:") : QStringLiteral("node:")) + text;
        }
    }
    // A parse error becomes a last line of its own, so a file that breaks off cannot pass for a
    // shorter one.
    if (reader.hasError())
        lines << QStringLiteral("error: ") + reader.errorString();
    return lines;
}


} // namespace

class BriefingPackageTest : public BriefingStoreFixture
{
};

TEST_F(BriefingPackageTest, PackedFlightFolderExpandsAndVerifiesInAnotherBriefing)
{
    Briefing *source = briefingWithFlightFolder(QStringLiteral("SRC"));
    ASSERT_NE(source->arincEFF(), nullptr);

    Briefing *received = insertBriefing(QStringLiteral("RCV"));
    // Packing straight to the receiver's localPath puts the package where the expansion below
    // looks for it.
    const QString package = BriefingPackage::localPath(received);
    OVError error;
    ASSERT_TRUE(BriefingPackage::compressWorkingFolderAtPath(source, package, &error)) << error.description().toStdString();

    // The hash list: declaration, line feed, one root line, plain order, folders with no digest.
    const QByteArray lst = FixtureBuilders::readFile(BriefingPackage::workingFolderPath(source) + QStringLiteral("/eff.lst"));
    EXPECT_TRUE(lst.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hashfilelist version=\"1.0\" toolVersion=\"1.0\"><checkcode>"));
    EXPECT_FALSE(lst.endsWith('\n'));
    // Plain order compares character codes, so capitals come before small letters: Attachments,
    // Zeta.txt, dest.pdf.
    EXPECT_LT(lst.indexOf("href=\"Attachments\""), lst.indexOf("href=\"Zeta.txt\""));
    EXPECT_LT(lst.indexOf("href=\"Zeta.txt\""), lst.indexOf("href=\"dest.pdf\""));
    EXPECT_TRUE(lst.contains("<hashedfile href=\"Attachments\"/>"));
    // The folder stands for itself in the list; the file within it gets no entry.
    EXPECT_FALSE(lst.contains("Attachments/a.txt"));
    EXPECT_EQ(lst.count('\n'), 1); // only after the declaration
    const auto entries = OVZipArchive::entriesOfZipFile(package);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ(entries->at(0).name, QStringLiteral("eff.lst"));
    EXPECT_EQ(entries->at(1).name, QStringLiteral("eff.dat"));
    // eff.dat is a zip already: stored as it is, not deflated again.
    EXPECT_EQ(entries->at(1).compressedSize, entries->at(1).size);
    EXPECT_LT(entries->at(0).compressedSize, entries->at(0).size);

    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(received, &error)) << error.description().toStdString();
    ASSERT_NE(received->arincEFF(), nullptr);
    EXPECT_EQ(received->arincEFF()->briefing_(), received);
    EXPECT_EQ(received->arincEFF()->allArincDocuments().size(), source->arincEFF()->allArincDocuments().size());
    QMap<QString, QByteArray> expected = treeOf(BriefingPackage::effWorkingFolderPath(source));
    EXPECT_EQ(treeOf(BriefingPackage::effWorkingFolderPath(received)), expected);
    EXPECT_TRUE(QFileInfo::exists(BriefingPackage::workingFolderPath(received) + QStringLiteral("/eff.dat")));

    // Expanding again replaces the expansion in one step and leaves no staging folder behind.
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(received, &error)) << error.description().toStdString();
    EXPECT_EQ(treeOf(BriefingPackage::effWorkingFolderPath(received)), expected);
    // Staging names start with a dot, so such a name here would be a leftover. Hidden has to be
    // asked for, or it would go unseen.
    for (const QString &name : QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

TEST_F(BriefingPackageTest, OtherNamesAndUpperCaseExtensionsAreNormalised)
{
    const PackageParts parts = packageParts();
    Briefing *briefing = insertBriefing(QStringLiteral("UPPER"));
    ASSERT_TRUE(FixtureBuilders::writeZip(BriefingPackage::localPath(briefing),
                                          {FixtureBuilders::ZipEntry::file("FLIGHT.LST", parts.lst),
                                           FixtureBuilders::ZipEntry::file("FLIGHT.DAT", parts.dat)}));
    OVError error;
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(briefing, &error)) << error.description().toStdString();
    const QString working = BriefingPackage::workingFolderPath(briefing);
    EXPECT_EQ(FixtureBuilders::readFile(working + QStringLiteral("/eff.dat")), parts.dat);
    EXPECT_EQ(FixtureBuilders::readFile(working + QStringLiteral("/eff.lst")), parts.lst);
}

// Each spoilt package is refused with its error, and the earlier good expansion, the store and
// everything around them stay as they were.
TEST_F(BriefingPackageTest, SpoiltPackagesAreRefusedAndChangeNothing)
{
    OVPreferences::sharedInstance()->setIsTesting(true); // no way around the check, not even here
    const PackageParts good = packageParts();
    const QByteArray goodChecks = good.lst;

    // Builds a consistent package around other content for ofp.pdf. Its dat and lst agree with
    // each other until a case mixes them with parts of the good package.
    auto withDocument = [&](const QByteArray &content) {
        QMap<QString, QByteArray> files = flightFolderFiles();
        files[QStringLiteral("ofp.pdf")] = content;
        return packageParts(files);
    };
    auto replaced = [](QByteArray text, const QByteArray &from, const QByteArray &to) { return text.replace(from, to); };
    // The 11 is the length of the opening checkcode tag, so this takes just the text between the
    // tags.
    const QByteArray checkcodeText = good.lst.mid(good.lst.indexOf("<checkcode>") + 11,
                                                  good.lst.indexOf("</checkcode>") - good.lst.indexOf("<checkcode>") - 11);

    // write puts the spoilt package at the given path and code is the error code expected from
    // expanding it. In the table 1 goes with failed hash checks, 2 with wrong contents or refused
    // hrefs, and 3 with zips that could not be unpacked.
    struct Case
    {
        const char *name;
        std::function<bool(const QString &path)> write;
        int code;
    };
    // Each case writes its package whole, so none depends on what an earlier one left at the path.
    const QList<Case> cases = {
        {"a tampered document under the old hash list",
         [&](const QString &p) { return writePackage(p, {withDocument("%PDF-1.4 operational flight plaN\n%%EOF\n").dat, goodChecks}); }, 1},
        {"a tampered document with a fresh check code",
         [&](const QString &p) {
             // The list is given the check code of the tampered eff.dat, so the check of the whole
             // archive passes and the digest of ofp.pdf alone can give the change away.
             PackageParts spoilt = withDocument("%PDF-1.4 tampered\n%%EOF\n");
             const PackageParts honest = packageParts();
             // Keep the new dat's check code but the old per-file digests.
             QByteArray lst = honest.lst;
             // The slice starts at the opening tag and stops before the closing one, so tag and
             // code are swapped together and the list stays well formed.
             const QByteArray newCode = spoilt.lst.mid(spoilt.lst.indexOf("<checkcode>"), spoilt.lst.indexOf("</checkcode>") - spoilt.lst.indexOf("<checkcode>"));
             const QByteArray oldCode = lst.mid(lst.indexOf("<checkcode>"), lst.indexOf("</checkcode>") - lst.indexOf("<checkcode>"));
             spoilt.lst = lst.replace(oldCode, newCode);
             return writePackage(p, spoilt);
         }, 1},
        {"a listed file that is not in the package",
         [&](const QString &p) {
             return writePackage(p, {good.dat, replaced(good.lst, "</hashfilelist>", "<hashedfile href=\"gone.pdf\">AAAAAAAAAAAAAAAAAAAAAA==</hashedfile></hashfilelist>")});
         }, 1},
        {"an empty hash list", [&](const QString &p) { return writePackage(p, {good.dat, QByteArray()}); }, 1},
        {"a check code with a trailing line feed",
         [&](const QString &p) { return writePackage(p, {good.dat, replaced(good.lst, checkcodeText + "</checkcode>", checkcodeText + "\n</checkcode>")}); }, 1},
        {"a hash list without a check code",
         [&](const QString &p) { return writePackage(p, {good.dat, replaced(good.lst, "<checkcode>", "<checkcodes>").replace("</checkcode>", "</checkcodes>")}); }, 1},
        {"an extra top-level entry",
         [&](const QString &p) { return writePackage(p, good, {FixtureBuilders::ZipEntry::file("readme.txt", "hi")}); }, 2},
        {"two .dat entries",
         [&](const QString &p) {
             return FixtureBuilders::writeZip(p, {FixtureBuilders::ZipEntry::file("eff.dat", good.dat), FixtureBuilders::ZipEntry::file("b.dat", good.dat)});
         }, 2},
        {"an href with ..",
         [&](const QString &p) {
             // From the flight folder this href leads to the eff.dat beside it, a file that
             // belongs there. So it is the path itself that must be refused, not a missing file.
             return writePackage(p, {good.dat, replaced(good.lst, "</hashfilelist>", "<hashedfile href=\"../eff.dat\"/></hashfilelist>")});
         }, 2},
        {"an absolute href",
         [&](const QString &p) {
             return writePackage(p, {good.dat, replaced(good.lst, "</hashfilelist>", "<hashedfile href=\"/etc/passwd\">AAAAAAAAAAAAAAAAAAAAAA==</hashedfile></hashfilelist>")});
         }, 2},
        {"a package entry with ..",
         [&](const QString &p) { return writePackage(p, good, {FixtureBuilders::ZipEntry::file("../evil.txt", "out")}); }, 3},
        {"an absolute package entry",
         [&](const QString &p) { return writePackage(p, good, {FixtureBuilders::ZipEntry::file("/tmp/evil-abs.txt", "out")}); }, 3},
        {"a flight folder entry with ..",
         [&](const QString &p) {
             // writePackage takes ready parts, so the inner zip is written to a scratch file first
             // and read back. goodChecks was made for another eff.dat, yet code 3 is expected: the
             // refused entry name has to win over the mismatch of hashes.
             const QString dat = scratch(QStringLiteral("evil.dat"));
             FixtureBuilders::writeZip(dat, {FixtureBuilders::ZipEntry::file("eff.xml", flightFolderFiles().value(QStringLiteral("eff.xml"))),
                                             FixtureBuilders::ZipEntry::file("../../escape.txt", "out")});
             return writePackage(p, {FixtureBuilders::readFile(dat), goodChecks});
         }, 3},
        {"a damaged byte in the stored file",
         [&](const QString &p) {
             if (!writePackage(p, good))
                 return false;
             QByteArray bytes = FixtureBuilders::readFile(p);
             const int at = bytes.size() / 2; // inside eff.dat's data
             // XOR with a value other than zero is sure to change the byte, whatever it was.
             bytes[at] = char(bytes[at] ^ 0x5a);
             return FixtureBuilders::writeFile(p, bytes);
         }, 3},
        {"a flight folder without eff.xml",
         [&](const QString &p) {
             // packageParts works out matching hashes for the reduced folder, so the missing
             // eff.xml is what is left to object to.
             QMap<QString, QByteArray> files = flightFolderFiles();
             files.remove(QStringLiteral("eff.xml"));
             return writePackage(p, packageParts(files));
         }, 2},
    };

    // Each refusal comes from the check meant for it, not from an earlier accident.
    const QMap<QByteArray, const char *> reasons = {
        {"a tampered document under the old hash list", "CRC-Fail "},
        {"a tampered document with a fresh check code", "CRC-Fail, file "},
        {"a listed file that is not in the package", "gone.pdf"},
        {"an empty hash list", "No check codes"},
        {"a check code with a trailing line feed", "CRC-Fail "},
        {"a hash list without a check code", "No check codes"},
        {"an extra top-level entry", "got 3 file(s)"},
        {"two .dat entries", "got 2 file(s)"},
        {"an href with ..", "Refused hashed file"},
        {"an absolute href", "Refused hashed file"},
        {"a package entry with ..", "Failed to unzip briefing"},
        {"an absolute package entry", "Failed to unzip briefing"},
        {"a flight folder entry with ..", "Refused zip entry \"../../escape.txt\""},
        {"a damaged byte in the stored file", "Failed to unzip briefing"}, // eff.dat is stored: damaged or cut short
        {"a flight folder without eff.xml", "Cannot find file eff.xml"},
    };
    Briefing *briefing = insertBriefing(QStringLiteral("KEEP"));
    const QString stored = BriefingPackage::localPath(briefing);
    ASSERT_TRUE(writePackage(stored, good));
    OVError error;
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(briefing, &error)) << error.description().toStdString();
    // Saved so that hasChanges() is false from here on; in the loop it then tells whether a
    // refused expansion touched the store.
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    ArincEFF *loaded = briefing->arincEFF();
    const QString extracted = OVPathUtilities::orvantaTmpBriefingsFolderPath();
    const QMap<QString, QByteArray> before = treeOf(extracted);
    const QStringList pathsBefore = allPaths(extracted);
    const int effsBefore = arincEFFCount(context.get());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(stored));
        // A fresh capture for each case, so a message logged by an earlier one cannot satisfy the
        // check.
        TestLogCapture log;
        OVError failure;
        EXPECT_FALSE(BriefingPackage::expandArchiveWithError(briefing, &failure));
        EXPECT_EQ(failure.domain(), QStringLiteral("OrvantaBriefingUnpack"));
        EXPECT_EQ(failure.code(), c.code) << failure.description().toStdString();
        EXPECT_EQ(failure.text(), briefing->displayName());
        EXPECT_FALSE(log.lines.isEmpty());
        // The reason is looked up by the name's content, so both tables must spell it alike. The
        // trailing space in "CRC-Fail " keeps the check of the whole archive apart from "CRC-Fail,
        // file ", the check of a single document.
        EXPECT_TRUE(log.contains(QString::fromLatin1(reasons.value(c.name)))) << log.lines.join('\n').toStdString();
        EXPECT_EQ(treeOf(extracted), before);
        // The trees compare contents; the path list also brings out folders and hidden names,
        // whatever they hold.
        EXPECT_EQ(allPaths(extracted), pathsBefore);
        // The same pointer is expected, not just equal data: the loaded flight folder must not
        // have been replaced by a new reading.
        EXPECT_EQ(briefing->arincEFF(), loaded);
        EXPECT_EQ(arincEFFCount(context.get()), effsBefore);
        EXPECT_FALSE(context->hasChanges());
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil-abs.txt")));
    // The test itself writes evil.dat, hence the second filter for .txt.
    EXPECT_TRUE(allPaths(appHome().rootPath()).filter(QStringLiteral("evil")).filter(QStringLiteral(".txt")).isEmpty());
    EXPECT_TRUE(allPaths(appHome().rootPath()).filter(QStringLiteral("escape.txt")).isEmpty());
}

TEST_F(BriefingPackageTest, ZipBombIsRefusedBeforeItFillsTheDisk)
{
    const QString bomb = scratch(QStringLiteral("bomb.dat"));
    // 1 GiB of zeros shrinks to about a thousandth, so the package stays small while its contents
    // do not. The assertion below makes sure of the first half.
    ASSERT_TRUE(writeZeroBomb(bomb, qint64(1) << 30));
    const QByteArray bombBytes = FixtureBuilders::readFile(bomb);
    ASSERT_LT(bombBytes.size(), 8 * 1024 * 1024);

    Briefing *briefing = insertBriefing(QStringLiteral("BOMB"));
    // The hash list belongs to another eff.dat, but the size has to stop the expansion first: the
    // underlying error must name the size limit, not the hashes.
    ASSERT_TRUE(writePackage(BriefingPackage::localPath(briefing), {bombBytes, packageParts().lst}));
    OVError error;
    EXPECT_FALSE(BriefingPackage::expandArchiveWithError(briefing, &error));
    EXPECT_EQ(error.code(), BriefingPackage::ErrorCannotUnpack);
    ASSERT_NE(error.underlyingError(), nullptr);
    EXPECT_EQ(error.underlyingError()->code(), OVZipArchive::ErrorTooLarge);
    // This briefing was never expanded before, so there is no earlier folder to keep and the list
    // has to be empty.
    EXPECT_TRUE(allPaths(OVPathUtilities::orvantaTmpBriefingsFolderPath()).isEmpty());

    // The outer level alone counts against the same budget.
    BriefingPackage::setMaximumExpandedSize(bombBytes.size() / 2);
    // If the bomb file has S bytes, the limit is now S/2. The good package fits, and its expansion
    // gives the state to compare with. The next package holds two entries of S bytes each, 2S in
    // all, and is refused although its eff.lst of repeated letters is tiny inside the zip.
    ASSERT_TRUE(writePackage(BriefingPackage::localPath(briefing), packageParts(), {}));
    EXPECT_TRUE(BriefingPackage::expandArchiveWithError(briefing, &error)) << error.description().toStdString();
    ASSERT_TRUE(FixtureBuilders::writeZip(BriefingPackage::localPath(briefing),
                                          {FixtureBuilders::ZipEntry::file("eff.lst", QByteArray(bombBytes.size(), 'x')),
                                           FixtureBuilders::ZipEntry::file("eff.dat", bombBytes)}));
    const QMap<QString, QByteArray> before = treeOf(OVPathUtilities::orvantaTmpBriefingsFolderPath());
    EXPECT_FALSE(BriefingPackage::expandArchiveWithError(briefing, &error));
    EXPECT_EQ(error.code(), BriefingPackage::ErrorCannotUnpack);
    EXPECT_EQ(treeOf(OVPathUtilities::orvantaTmpBriefingsFolderPath()), before);
}

TEST_F(BriefingPackageTest, EachZipLevelHasTheWholeSizeLimit)
{
    // Documents that do not compress, taking 70% of the limit: eff.dat is as large as its
    // contents, so both levels together take 140%.
    QMap<QString, QByteArray> files = flightFolderFiles();
    QByteArray noise(700 * 1024, Qt::Uninitialized);
    quint32 seed = 7;
    for (char &byte : noise) {
        // A linear congruential generator with a fixed seed gives the same bytes on each run. The
        // multiplication wraps at 32 bits, which is defined for unsigned types, and the top byte
        // is taken because the low bits of such a generator repeat soon.
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    files[QStringLiteral("ofp.pdf")] = noise;
    const PackageParts parts = packageParts(files);
    // The noise takes 716800 bytes of the 1024000 allowed. Each level fits alone, while a budget
    // shared by both would be exceeded at about 1433600. The limit is set on the class and not on
    // a briefing, so it stays in force until the next call.
    BriefingPackage::setMaximumExpandedSize(1000 * 1024);
    Briefing *briefing = insertBriefing(QStringLiteral("LARGE"));
    ASSERT_TRUE(writePackage(BriefingPackage::localPath(briefing), parts));
    OVError error;
    EXPECT_TRUE(BriefingPackage::expandArchiveWithError(briefing, &error)) << error.description().toStdString();
    EXPECT_EQ(FixtureBuilders::readFile(BriefingPackage::effWorkingFolderPath(briefing) + QStringLiteral("/ofp.pdf")), noise);

    // Contents beyond the limit are refused at the inner level.
    BriefingPackage::setMaximumExpandedSize(600 * 1024);
    Briefing *larger = insertBriefing(QStringLiteral("LARGER"));
    ASSERT_TRUE(writePackage(BriefingPackage::localPath(larger), parts));
    // Now 614400 bytes are allowed and ofp.pdf alone takes 716800.
    EXPECT_FALSE(BriefingPackage::expandArchiveWithError(larger, &error));
    EXPECT_EQ(error.code(), BriefingPackage::ErrorCannotUnpack);
    // The usage log and the download's error want the reason, not the briefing's name.
    EXPECT_EQ(error.title(), QStringLiteral("Briefing package could not be unpacked"));
    BriefingPackage::setMaximumExpandedSize(0);
}

TEST_F(BriefingPackageTest, PackingReportsAFailedWriteAndLeavesNoPackage)
{
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("PACK"));
    const QString target = scratch(QStringLiteral("out.eff"));
    // A folder where the hash list must go: the write fails.
    ASSERT_TRUE(QDir().mkpath(BriefingPackage::workingFolderPath(briefing) + QStringLiteral("/eff.lst")));
    OVError error;
    // A folder of that name cannot be opened as a file, so the failure does not depend on
    // permissions and comes even for a privileged user.
    EXPECT_FALSE(BriefingPackage::compressWorkingFolderAtPath(briefing, target, &error));
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));

    // Without a flight folder there is nothing to write eff.xml from.
    Briefing *empty = insertBriefing(QStringLiteral("EMPTY"));
    // The folder itself exists, so the refusal comes from the briefing having no flight folder
    // data and not from a missing path.
    ASSERT_TRUE(QDir().mkpath(BriefingPackage::effWorkingFolderPath(empty)));
    EXPECT_FALSE(BriefingPackage::packEFFBriefingToPath(empty, target));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(BriefingPackageTest, APackingOfTheSameFolderElsewhereWaitsForTheOneUnderWay)
{
    Briefing *shared = briefingWithFlightFolder(QStringLiteral("SHARED"));
    Briefing *other = briefingWithFlightFolder(QStringLiteral("OTHER"));
    // The workers find the briefings by id through contexts of their own, so the rows are saved
    // before they start.
    ASSERT_TRUE(context->save());
    // Each worker packs through a context of its own, as the store's briefing rows do.
    const auto packOnWorker = [this](const OVManagedObjectID &id, const QString &target, std::atomic_int &result) {
        // Id and target are copied into the thread, while result is a reference, so the atomics
        // must live until the threads are joined. 1 means packed, 0 failed or not found, and the
        // starting value -1 not finished yet.
        return std::thread([parent = context.get(), id, target, &result] {
            OVManagedObjectContext worker(OVManagedObjectContext::PrivateQueueConcurrencyType);
            worker.setParentContext(parent);
            worker.performBlockAndWait([&] {
                auto *briefing = dynamic_cast<Briefing *>(worker.existingObjectWithID(id));
                result = briefing && BriefingPackage::compressWorkingFolderAtPath(briefing, target) ? 1 : 0;
            });
        });
    };
    const QString mine = scratch(QStringLiteral("mine.eff"));
    const QString theirs = scratch(QStringLiteral("theirs.eff"));
    std::atomic_int sharedResult{-1};
    std::atomic_int otherResult{-1};
    std::thread sharedPacker;
    std::thread otherPacker;
    {
        // The lock ends with this block. Until then the first worker must wait, while the thread
        // that holds the lock can pack again without blocking itself.
        const BriefingPackage::WorkingFolderLock hold(shared);
        // The holder packs (taking the folder again) and reads its package while the worker waits.
        ASSERT_TRUE(BriefingPackage::compressWorkingFolderAtPath(shared, mine));
        const QByteArray packed = OVCrypto::md5OfFile(mine);
        // From here to the joins the checks are EXPECT and not ASSERT: a failed ASSERT would leave
        // the function and destroy a joinable std::thread, which ends the process.
        sharedPacker = packOnWorker(shared->objectID(), theirs, sharedResult);
        otherPacker = packOnWorker(other->objectID(), scratch(QStringLiteral("other.eff")), otherResult);
        // Another briefing's folder is not held.
        EXPECT_TRUE(TestWait::until([&] { return otherResult.load() == 1; }));
        // Gives the first worker time to get past the lock if it did not hold. A result still at
        // -1, no file at its target and an unchanged digest of the holder's package together mean
        // that it waits.
        TestWait::processEventsFor(300);
        EXPECT_EQ(sharedResult.load(), -1);
        EXPECT_FALSE(QFileInfo::exists(theirs));
        EXPECT_EQ(OVCrypto::md5OfFile(mine), packed);
    }
    // The lock is free now, so the waiting packing goes on and must succeed rather than give up.
    EXPECT_TRUE(TestWait::until([&] { return sharedResult.load() != -1; }));
    sharedPacker.join();
    otherPacker.join();
    EXPECT_EQ(sharedResult.load(), 1);
    EXPECT_TRUE(QFileInfo(theirs).isFile());
}

TEST_F(BriefingPackageTest, DigestsAndPathsFollowTheirRules)
{
    const QString file = scratch(QStringLiteral("digest.bin"));
    ASSERT_TRUE(FixtureBuilders::writeFile(file, "hello"));
    // Hex digests come out in capitals, yet checkFileAtPath takes small letters too. The Base64
    // form is matched strictly, as the list below shows with a line feed, missing padding, an
    // empty string and a changed character.
    EXPECT_EQ(BriefingPackage::MD5HashFromFile(file), QStringLiteral("5D41402ABC4B2A76B9719D911017C592"));
    EXPECT_EQ(BriefingPackage::base64md5FromFileAtPath(file), QStringLiteral("XUFAKrxLKna5cZ2REBfFkg=="));
    EXPECT_TRUE(BriefingPackage::checkFileAtPath(file, QStringLiteral("5d41402abc4b2a76b9719d911017c592")));
    EXPECT_TRUE(BriefingPackage::checkFileAtPathWithBase64MD5(file, QStringLiteral("XUFAKrxLKna5cZ2REBfFkg==")));
    for (const char *bad : {"XUFAKrxLKna5cZ2REBfFkg==\n", "XUFAKrxLKna5cZ2REBfFkg", "", "XUFAKrxLKna5cZ2REBfFkA=="})
        EXPECT_FALSE(BriefingPackage::checkFileAtPathWithBase64MD5(file, QString::fromLatin1(bad))) << bad;
    // What cannot be read never matches.
    EXPECT_FALSE(BriefingPackage::checkFileAtPath(scratch(QStringLiteral("missing")), QString()));
    // A folder has no bytes to digest, so the result is empty rather than the digest of nothing.
    EXPECT_FALSE(BriefingPackage::md5BytesFromFileAtPath(appHome().rootPath()).has_value());
    EXPECT_EQ(BriefingPackage::hexStringFromData(QByteArray()), QString());
    // The length is passed along with the bytes. Each byte becomes two digits with the leading
    // zero kept, so 0x0a gives 0A.
    EXPECT_EQ(BriefingPackage::hexStringFromData(QByteArray("\x0a\xff", 2)), QStringLiteral("0AFF"));

    // A package must hold just one .dat and one .lst, in capitals or small letters; a third name,
    // two of a kind or a lone list do not conform.
    struct Contents { QStringList names; bool conform; };
    for (const Contents &c : {Contents{{"a.DAT", "b.Lst"}, true}, Contents{{"eff.dat", "eff.lst", "eff"}, false},
                              Contents{{"a.dat", "b.dat"}, false}, Contents{{"eff.lst"}, false}})
        EXPECT_EQ(BriefingPackage::isARINCConformPackageContents(c.names), c.conform) << c.names.join(',').toStdString();

    // Without a package hash there is no folder to name. The paths come back empty, so that nobody
    // ends up working in the parent folder that the briefings share.
    Briefing *briefing = insertBriefing(QString());
    EXPECT_TRUE(BriefingPackage::workingFolderPath(briefing).isEmpty());
    EXPECT_TRUE(BriefingPackage::localPath(briefing).isEmpty());
    OVError error;
    EXPECT_FALSE(BriefingPackage::expandArchiveWithError(briefing, &error));
    EXPECT_EQ(error.code(), BriefingPackage::ErrorCannotUnpack);
    // The hash becomes a folder name, so one that would climb out of the parent folder gives an
    // empty path too.
    briefing->setPackageHash(QStringLiteral("../escape"));
    EXPECT_TRUE(BriefingPackage::workingFolderPath(briefing).isEmpty());
    EXPECT_TRUE(BriefingPackage::temporaryFolderPath(briefing).isEmpty());
    briefing->setPackageHash(QStringLiteral("ABC"));
    EXPECT_EQ(BriefingPackage::effWorkingFolderPath(briefing), OVPathUtilities::orvantaTmpBriefingsFolderPath() + QStringLiteral("/ABC/eff"));
    EXPECT_EQ(BriefingPackage::localPath(briefing), OVPathUtilities::orvantaBriefingsFolderPath() + QStringLiteral("/ABC.zip"));

    // removeArchive needs localURL_ even when a file is there.
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(briefing), "zip"));
    EXPECT_FALSE(BriefingPackage::removeArchive(briefing));
    EXPECT_TRUE(QFileInfo::exists(BriefingPackage::localPath(briefing)));
    briefing->setLocalURL_(BriefingPackage::localPath(briefing));
    EXPECT_TRUE(BriefingPackage::removeArchive(briefing));
    EXPECT_TRUE(briefing->localURL_().isEmpty());
}

// A process killed while the old expansion stood aside (file systems without an atomic
// exchange) finds it put back by the next expansion, whatever that one's outcome.
TEST_F(BriefingPackageTest, OldExpansionLeftAsideByAKillComesBack)
{
    const PackageParts good = packageParts();
    Briefing *briefing = insertBriefing(QStringLiteral("ASIDE"));
    ASSERT_TRUE(writePackage(BriefingPackage::localPath(briefing), good));
    OVError error;
    ASSERT_TRUE(BriefingPackage::expandArchiveWithError(briefing, &error)) << error.description().toStdString();
    const QString working = BriefingPackage::workingFolderPath(briefing);
    const QMap<QString, QByteArray> before = treeOf(working);
    // The name is a dot, the package hash and a suffix, beside the working folder. It must match
    // what an interrupted expansion leaves, or the next one would not find it.
    const QString aside = QFileInfo(working).path() + QStringLiteral("/.ASIDE.previous");
    ASSERT_TRUE(QFile::rename(working, aside));
    // A half-written staging folder of the killed run, too.
    ASSERT_TRUE(FixtureBuilders::writeFile(QFileInfo(working).path() + QStringLiteral("/.ASIDE.expand-abc123/eff.dat"), "partial"));

    // An empty hash list makes this expansion fail, which shows that putting the old one back does
    // not depend on success.
    ASSERT_TRUE(writePackage(BriefingPackage::localPath(briefing), {good.dat, QByteArray()}));
    EXPECT_FALSE(BriefingPackage::expandArchiveWithError(briefing, &error));
    EXPECT_EQ(treeOf(working), before);
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_EQ(allPaths(OVPathUtilities::orvantaTmpBriefingsFolderPath()).filter(QStringLiteral(".ASIDE")).size(), 0);
}

// A folder packed again as it was gets a second name of its last package, with the same digest
// (read from the package when the packing that made it was not asked for one); any change of a
// document, a large one changed in place or a small one rewritten, makes a new package that
// carries the change (never the old bytes under a new name).
TEST_F(BriefingPackageTest, PackingAnUnchangedFolderAgainReusesItsPackageAndAnyChangeMakesANewOne)
{
    QMap<QString, QByteArray> files = flightFolderFiles();
    QByteArray charts(2 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same data on each run, and random bytes hardly compress. The range is
    // filled in 32-bit words: 2097152 bytes are 524288 words.
    QRandomGenerator(79).fillRange(reinterpret_cast<quint32 *>(charts.data()), charts.size() / 4);
    files.insert(QStringLiteral("charts.bin"), charts);
    Briefing *source = briefingWithFlightFolder(QStringLiteral("REUSE"), files);
    const QString effFolder = BriefingPackage::effWorkingFolderPath(source);
    // Two paths on one file system with the same inode number are two names of one file. This
    // tells reuse from a second packing that happens to give equal bytes.
    const auto inode = [](const QString &path) {
        struct stat st{};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    };
    // Packs under a new name and checks that the digest handed back is that of the file on disk,
    // whether the package was made or reused.
    const auto pack = [&](const QString &name, QByteArray *md5) {
        const QString target = scratch(QStringLiteral("packages")) + QLatin1Char('/') + name;
        OVError error;
        EXPECT_TRUE(BriefingPackage::compressWorkingFolderAtPath(source, target, &error, md5)) << error.description().toStdString();
        EXPECT_EQ(*md5, OVCrypto::md5OfFile(target)) << name.toStdString();
        return target;
    };
    // Expands a copy in a briefing of its own, so each call needs a new hash and the source's
    // folder is not touched.
    const auto expandedTree = [&](const QString &package, const QString &hash) {
        Briefing *received = insertBriefing(hash);
        QDir().mkpath(QFileInfo(BriefingPackage::localPath(received)).path());
        QFile::copy(package, BriefingPackage::localPath(received));
        OVError error;
        EXPECT_TRUE(BriefingPackage::expandArchiveWithError(received, &error)) << error.description().toStdString();
        return treeOf(BriefingPackage::effWorkingFolderPath(received));
    };

    QByteArray first, again, changed, rewritten;
    const QString unasked = scratch(QStringLiteral("packages")) + QStringLiteral("/unasked.zip");
    // No digest is asked for here, so a.zip, which becomes a second name of this package, has to
    // get its digest from the file.
    ASSERT_TRUE(BriefingPackage::compressWorkingFolderAtPath(source, unasked));
    const QString a = pack(QStringLiteral("a.zip"), &first);
    const QString b = pack(QStringLiteral("b.zip"), &again);
    EXPECT_EQ(inode(a), inode(unasked));
    EXPECT_EQ(inode(a), inode(b));
    EXPECT_EQ(first, again);
    // The package lists eff.lst first, though eff.dat comes first in the file, and every reader opens it.
    QProcess unzip;
    // With -t unzip reads the entries and compares their checksums without writing them. The
    // program must be installed on the machine that runs the test.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), b});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    // A local header has 30 fixed bytes before the name, so bytes 30 to 36 name the entry that
    // lies first in the file. The listing follows the central directory, whose order may differ.
    EXPECT_EQ(FixtureBuilders::readFile(b).mid(30, 7), "eff.dat");
    EXPECT_EQ(OVZipArchive::entriesOfZipFile(b)->at(0).name, QStringLiteral("eff.lst"));

    // The large document changed in place: same length, same file, new bytes.
    {
        // ReadWrite does not truncate, so the 16 bytes written at offset 12345 replace old ones
        // and the length stays. A comparison by size alone would miss this change.
        QFile file(effFolder + QStringLiteral("/charts.bin"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(12345);
        file.write("changed in place");
    }
    const QString c = pack(QStringLiteral("c.zip"), &changed);
    EXPECT_NE(inode(c), inode(a));
    EXPECT_NE(changed, first);
    EXPECT_EQ(expandedTree(c, QStringLiteral("RCV-C")).value(QStringLiteral("charts.bin")),
              FixtureBuilders::readFile(effFolder + QStringLiteral("/charts.bin")));

    // A small document rewritten with other bytes of the same length.
    ASSERT_TRUE(FixtureBuilders::writeFile(effFolder + QStringLiteral("/Zeta.txt"), "Capital first"));
    const QString d = pack(QStringLiteral("d.zip"), &rewritten);
    // Compared with c, the package made last, since that is the one a wrong reuse would hand out.
    EXPECT_NE(inode(d), inode(c));
    EXPECT_EQ(expandedTree(d, QStringLiteral("RCV-D")).value(QStringLiteral("Zeta.txt")), "Capital first");
}

// The flight folder is unpacked straight from where eff.dat lies in the package, without the
// package's own check of eff.dat: a byte spoilt there is still refused, and nothing of it stays.
TEST_F(BriefingPackageTest, ASpoiltByteInsideAStoredEffDatIsRefusedAndLeavesNothing)
{
    QMap<QString, QByteArray> files = flightFolderFiles();
    QByteArray charts(256 * 1024, Qt::Uninitialized);
    QRandomGenerator(80).fillRange(reinterpret_cast<quint32 *>(charts.data()), charts.size() / 4);
    files.insert(QStringLiteral("charts.bin"), charts);
    Briefing *source = briefingWithFlightFolder(QStringLiteral("SPOILT-SRC"), files);
    const QString package = scratch(QStringLiteral("spoilt")) + QStringLiteral("/package.zip");
    ASSERT_TRUE(BriefingPackage::compressWorkingFolderAtPath(source, package));
    const auto range = OVZipArchive::storedEntryRange(package, QStringLiteral("eff.dat"));
    ASSERT_TRUE(range.has_value());
    QByteArray bytes = FixtureBuilders::readFile(package);
    // Random data does not shrink, so a stretch of charts.bin can be found literally in the
    // package. The search starts at the range's first value to land inside eff.dat. If the stretch
    // is not there, indexOf gives -1 and the next check stops the test before a wrong byte is
    // changed.
    const qsizetype at = bytes.indexOf(charts.mid(1000, 64), range->first);
    ASSERT_GT(at, 0);
    // One flipped bit inside the found stretch leaves the zip's structure intact and spoils
    // content alone.
    bytes[at + 7] = char(bytes[at + 7] ^ 0x40);

    Briefing *received = insertBriefing(QStringLiteral("SPOILT"));
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(received), bytes));
    OVError error;
    EXPECT_FALSE(BriefingPackage::expandArchiveWithError(received, &error));
    // Either code will do: the damage may be noticed while unpacking or when the hashes are
    // compared.
    EXPECT_TRUE(error.code() == BriefingPackage::ErrorCannotUnpack || error.code() == BriefingPackage::ErrorHashVerificationFailed)
        << error.code();
    EXPECT_EQ(received->arincEFF(), nullptr);
    // No earlier expansion exists for this briefing, so not even its working folder may be left.
    EXPECT_FALSE(QFileInfo::exists(BriefingPackage::workingFolderPath(received)));
    for (const QString &name : QDir(QFileInfo(BriefingPackage::workingFolderPath(received)).path())
                                   .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

TEST_F(BriefingPackageTest, RewritesKeepWhatTheModelDoesNotReadAndTheCrewsChanges)
{
    // An operator's extension beside the parts the model reads, with a comment and an
    // instruction; the bulk of it a long text.
    QByteArray effXml = flightFolderFiles().value(QStringLiteral("eff.xml"));
    const QByteArray bulk(200000, 'x');
    // The ops prefix is not declared here and relies on the root of eff.xml to bind it. Note has
    // no prefix and so falls into the folder's own namespace, which a rewrite must keep apart from
    // the operator's.
    const QByteArray extension = "  <ops:Extension ops:kind=\"fuel\"><ops:Blob id=\"b1\">" + bulk
                                 + "</ops:Blob><Note>in the folder's own namespace</Note></ops:Extension>\n"
                                   "  <!-- operator remark -->\n  <?ops-tool v2?>\n";
    effXml.replace("</EFUSUB>", extension + "</EFUSUB>");
    QMap<QString, QByteArray> files = flightFolderFiles();
    files.insert(QStringLiteral("eff.xml"), effXml);
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("EXT"), files);
    ASSERT_NE(briefing->arincEFF(), nullptr);
    const QString path = BriefingPackage::effWorkingFolderPath(briefing) + QStringLiteral("/eff.xml");

    // The crew's change goes in, twice over, and the extension stays once.
    ASSERT_NE(briefing->arincEFF()->m633SupplementaryHeader(), nullptr);
    briefing->arincEFF()->setTemplateReference(QStringLiteral("TPL-CREW"));
    // The second round starts from what the first one wrote, so content that is doubled or lost
    // with each rewrite shows there.
    for (int rewrite = 0; rewrite < 2; ++rewrite) {
        SCOPED_TRACE(rewrite);
        ASSERT_TRUE(BriefingPackage::persistEFFIntoWorkingFolder(briefing));
        const QByteArray written = FixtureBuilders::readFile(path);
        // QByteArray::count includes overlapping matches, so a run of x longer by one would
        // already give 2.
        EXPECT_EQ(written.count(bulk), 1);
        EXPECT_EQ(written.count("<!-- operator remark -->"), 1);
        EXPECT_EQ(written.count("<?ops-tool v2?>"), 1);
        EXPECT_TRUE(written.contains("templateReference=\"TPL-CREW\""));
        EXPECT_TRUE(written.contains("<Note>in the folder's own namespace</Note>"));

        // Read back, the extension is in the namespace it came in, with its attribute.
        QXmlStreamReader reader(written);
        bool found = false;
        while (!reader.atEnd() && !found) {
            reader.readNext();
            // Compared by namespace and local name, since a rewrite may choose another prefix
            // without changing the meaning.
            found = reader.isStartElement() && reader.name() == QLatin1String("Extension")
                    && reader.namespaceUri() == QLatin1String("urn:example:ops")
                    && reader.attributes().value(QStringLiteral("urn:example:ops"), QStringLiteral("kind")) == QLatin1String("fuel");
        }
        EXPECT_TRUE(found) << reader.errorString().toStdString();
        Briefing *again = insertBriefing(QStringLiteral("EXT-READ%1").arg(rewrite));
        // A new briefing reads the rewritten file, so the document count comes from the file and
        // not from the objects in memory.
        ASSERT_TRUE(BriefingPackage::readEFFDataAtPath(again, BriefingPackage::effWorkingFolderPath(briefing)));
        EXPECT_EQ(again->arincEFF()->allArincDocuments().size(), briefing->arincEFF()->allArincDocuments().size());
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".model"))) << "nothing half-written stays";
}


// Every kind of content the model does not read comes back meaning what it meant, through two
// rewrites, whether the file is carried from its bytes (UTF-8, no document type) or merged token
// by token (a document type, another encoding); the model's own parts still read as before.
TEST_F(BriefingPackageTest, CarriedContentKeepsItsEscapesNamespacesAndNodesThroughRewrites)
{
    struct Case
    {
        const char *name;
        QByteArray prolog; // replaces the source's XML declaration
        QByteArray extension;
    };
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Each extension aims at something a rewrite can lose. A line feed given as a character
    // reference in an attribute stays one, whereas a literal one is read as a space. An ops prefix
    // bound anew inside a block and an empty default namespace need their own declarations. The
    // extra SubFolder and M633Header elements must stay out of the model. The entity has its
    // meaning from the document type, and the bytes e9 and ef are letters in ISO-8859-1 but would
    // not be valid UTF-8 where they stand.
    const Case cases[] = {
        {"escapes", utf8,
         "<ops:Note ops:text=\"a &amp; b &lt; c &quot;q&quot; &apos;s&apos; &#10;line\t&#x263A; \xc3\xa9 &gt;\" plain='it&apos;s \"q\"'>"
         "x &lt; y &amp; z &gt; w <![CDATA[<raw> & ]]> tail &#169;</ops:Note>"},
        {"namespaces", utf8,
         "<ext:Data xmlns:ext=\"urn:ext\"><ext:Item ops:ref=\"1\"/><Inner>folder's</Inner></ext:Data>"
         "<ops:Block xmlns:ops=\"urn:other:ops\"><ops:In ops:a=\"b\"/></ops:Block>"
         "<Plain xmlns=\"\">no namespace</Plain><Own>the folder's namespace</Own>"},
        {"names of parts outside the model", utf8,
         "<ops:SubFolder title=\"not a folder\"/><SubFolder xmlns=\"urn:other\" title=\"another namespace\"/>"
         "<SubFolder title=\"a second root\"><Document id=\"X\" file=\"x.pdf\"/></SubFolder><M633Header timestamp=\"second\"/>"},
        {"nodes", utf8, "<!-- remark, kept -->\n<?ops-tool v2 \"a\" > b?>loose &amp; text<ops:E/>"},
        {"document type", utf8 + "\n<!DOCTYPE EFUSUB [<!ENTITY op \"Operator and co\">]>",
         "<ops:By who=\"&op;\">&op; wrote this</ops:By>"},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<ops:Latin v=\"caf\xe9\">na\xefve</ops:Latin>"},
    };
    const QByteArray fixture = flightFolderFiles().value(QStringLiteral("eff.xml"));
    // The replacement below cuts off utf8.size() bytes, which is right just when the fixture
    // starts with this very declaration.
    ASSERT_TRUE(fixture.startsWith(utf8));
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray source = fixture;
        source.replace(0, utf8.size(), c.prolog);
        source.replace("</EFUSUB>", c.extension + "</EFUSUB>");
        // Read from the source before anything is packed. The source must be free of parse errors,
        // or an error line on both sides could compare equal.
        const QStringList expected = carriedContentAsRead(source);
        ASSERT_FALSE(expected.isEmpty());
        ASSERT_FALSE(expected.last().startsWith(QLatin1String("error"))) << expected.last().toStdString();
        QMap<QString, QByteArray> files = flightFolderFiles();
        files.insert(QStringLiteral("eff.xml"), source);
        // index is raised here, so the briefings are CARRY0, CARRY1 and so on, while the copies
        // read back for the first case are CARRY-READ1-0 and CARRY-READ1-1. No two share a package
        // hash.
        Briefing *briefing = briefingWithFlightFolder(QStringLiteral("CARRY%1").arg(index++), files);
        ASSERT_NE(briefing->arincEFF(), nullptr);
        const QString folder = BriefingPackage::effWorkingFolderPath(briefing);
        const int documents = int(briefing->arincEFF()->allArincDocuments().size());
        briefing->arincEFF()->setTemplateReference(QStringLiteral("TPL-CREW"));
        for (int rewrite = 0; rewrite < 2; ++rewrite) {
            SCOPED_TRACE(rewrite);
            ASSERT_TRUE(BriefingPackage::persistEFFIntoWorkingFolder(briefing));
            const QByteArray written = FixtureBuilders::readFile(folder + QStringLiteral("/eff.xml"));
            // Both rounds are held against the source, not against the previous round, so small
            // changes cannot add up unseen.
            EXPECT_EQ(carriedContentAsRead(written), expected) << written.toStdString();
            EXPECT_TRUE(written.contains("templateReference=\"TPL-CREW\""));
            Briefing *again = insertBriefing(QStringLiteral("CARRY-READ%1-%2").arg(index).arg(rewrite));
            ASSERT_TRUE(BriefingPackage::readEFFDataAtPath(again, folder));
            EXPECT_EQ(int(again->arincEFF()->allArincDocuments().size()), documents);
            // The title must be that of the real root folder and not of one of the SubFolder
            // look-alikes.
            EXPECT_EQ(again->arincEFF()->subFolder()->title(), QStringLiteral("Briefing"));
        }
        // The filter matches any path containing eff.xml, so a temporary file named after it would
        // show as a second entry.
        EXPECT_EQ(allPaths(folder).filter(QStringLiteral("eff.xml")), QStringList{QStringLiteral("eff.xml")});
    }
}

// A rewrite the disk stops half-way (here the file-size limit) fails, and leaves the file that
// was there whole, with nothing half-written beside it.
TEST_F(BriefingPackageTest, ARewriteTheDiskStopsLeavesThePreviousFileWhole)
{
    QByteArray effXml = flightFolderFiles().value(QStringLiteral("eff.xml"));
    // The 300000 bytes of carried text make the rewritten file far larger than the limit of 100000
    // set below, so the write is cut off in the middle.
    effXml.replace("</EFUSUB>", "<ops:Extension>" + QByteArray(300000, 'x') + "</ops:Extension></EFUSUB>");
    QMap<QString, QByteArray> files = flightFolderFiles();
    files.insert(QStringLiteral("eff.xml"), effXml);
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("STOPPED"), files);
    ASSERT_NE(briefing->arincEFF(), nullptr);
    const QString folder = BriefingPackage::effWorkingFolderPath(briefing);
    // One undisturbed rewrite comes first, so that the snapshot below holds the writer's own
    // output and the new template reference is what the stopped rewrite would have added.
    ASSERT_TRUE(BriefingPackage::persistEFFIntoWorkingFolder(briefing));
    const QByteArray before = FixtureBuilders::readFile(folder + QStringLiteral("/eff.xml"));
    const QStringList paths = allPaths(folder);

    briefing->arincEFF()->setTemplateReference(QStringLiteral("TPL-LOST"));
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The soft limit alone is lowered. The hard one is kept, since an unprivileged process could
    // not raise it again afterwards.
    const rlimit stopped{100000, limit.rlim_max};
    // By default SIGXFSZ ends the process when the limit is passed. Once it is ignored, the write
    // fails with an error that the code can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &stopped), 0);
    // The result is kept for later: the limit covers each file the process writes, so it is
    // lifted, and the signal handler put back, before any check can print or leave the function.
    const bool written = BriefingPackage::persistEFFIntoWorkingFolder(briefing);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(FixtureBuilders::readFile(folder + QStringLiteral("/eff.xml")), before);
    EXPECT_EQ(allPaths(folder), paths);
}
