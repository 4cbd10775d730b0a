/*
 * Builds small PDFs by hand and checks how their objects are turned into Qt values, looked up by
 * key path, written out as stream files and decoded as images. A test passes raw object text to a
 * helper that hangs the first object on the catalog's /Test key, then starts from that key;
 * further objects are reached through numbered references. The file tests also look at
 * permissions, links and what remains after a failure. The image test compares two pixels per
 * colour space, worked out by hand from the sample bytes.
 */
#include "pdf/Model/PVConverter.h"
#include "pdf/Model/PVStream.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include "core/OVPathUtilities.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// A document whose catalog has /Test pointing at the first extra object.
std::shared_ptr<OVPDFDocumentRef> documentWithObjects(const QList<QByteArray> &objects)
{
    // The 1 is the page count and must match the single HandPage below, as extra objects are
    // numbered after those of the pages. ref() makes the same assumption.
    const int first = PDFFixtureBuilder::firstExtraObjectNumber(1);
    return OVPDFDocumentRef::createWithData(PDFFixtureBuilder::handMadePDF(
        {PDFFixtureBuilder::HandPage()}, objects, "/Test " + QByteArray::number(first) + " 0 R"));
}

QByteArray ref(int extraIndex)
{
    // Turns a zero-based position in the `objects` list into a reference: ref(0) is the object
    // /Test points at, ref(1) the next one.
    return QByteArray::number(PDFFixtureBuilder::firstExtraObjectNumber(1) + extraIndex) + " 0 R";
}

class ConverterAndStreamTest : public TestAppHomeFixture {};

TEST_F(ConverterAndStreamTest, ConversionStopsAtCyclesAndSharedObjects)
{
    // 0: a node whose kid points back to it; 1: the kid; 2: a shared dictionary.
    auto document = documentWithObjects({
        "<< /Kids [" + ref(1) + "] /Shared [" + ref(2) + " " + ref(2) + "] /Flag true /Real -3.5 /Name /Caf#C3#A9 "
        "/Text (Hi) /Null null /PVIgnoreObjectsSet 1 >>",
        "<< /Parent " + ref(0) + " /Leaf 1 >>",
        "<< /Shared 1 >>",
    });
    ASSERT_TRUE(document);
    const OVPDFObject root = document->catalog().dictionaryValue("Test");
    const QVariantMap converted = PVConvertPDFDictionary(root).toMap();
    const QVariantMap kid = converted.value(QStringLiteral("Kids")).toList().value(0).toMap();
    // The kid's /Parent leads back to the root, which is still being converted, so a marker string
    // takes its place instead of endless recursion.
    EXPECT_EQ(kid.value(QStringLiteral("Parent")).toString(), QString::fromLatin1(PVConverterStoppedRecursion));
    EXPECT_EQ(kid.value(QStringLiteral("Leaf")).toLongLong(), 1);
    // Both array entries refer to the same object; the second is left out, so the list has one
    // element and not two.
    EXPECT_EQ(converted.value(QStringLiteral("Shared")).toList().size(), 1);
    EXPECT_EQ(converted.value(QStringLiteral("Flag")).toInt(), 1);
    EXPECT_EQ(converted.value(QStringLiteral("Real")).toDouble(), -3.5);
    // In a PDF name #C3 and #A9 are escaped bytes, which together are the UTF-8 form of é.
    EXPECT_EQ(converted.value(QStringLiteral("Name")).toString(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(converted.value(QStringLiteral("Text")).toString(), QStringLiteral("Hi"));
    // libqpdf treats a key with a null value as absent.
    EXPECT_FALSE(converted.contains(QStringLiteral("Null")));
    EXPECT_TRUE(PVIsNullMarker(PVNullMarker()));
    // The key was in the source dictionary with the value 1, yet it must not reach the result.
    EXPECT_FALSE(converted.contains(QStringLiteral("PVIgnoreObjectsSet")));
}

TEST_F(ConverterAndStreamTest, DeepNestingBecomesNull)
{
    // Wraps the number 1 in 200 arrays, deeper than the converter's limit.
    QByteArray deep = "1";
    for (int i = 0; i < 200; ++i)
        deep = "[" + deep + "]";
    auto document = documentWithObjects({"<< /Deep " + deep + " >>"});
    ASSERT_TRUE(document);
    QVariant value = PVConvertPDFDictionary(document->catalog().dictionaryValue("Test")).toMap().value(QStringLiteral("Deep"));
    int depth = 0;
    // Follows the first element down until it is no longer a list, counting the levels passed.
    while (value.metaType().id() == QMetaType::QVariantList) {
        value = value.toList().value(0);
        ++depth;
    }
    EXPECT_LE(depth, PVConverterMaxDepth + 1);
    // The walk must end at the null marker; reaching the number 1 would mean that the depth limit
    // had not cut in.
    EXPECT_TRUE(PVIsNullMarker(value));
}

TEST_F(ConverterAndStreamTest, KeyPathsWalkDictionariesArraysAndStreams)
{
    QByteArray widths = "[";
    for (int i = 0; i < 95; ++i)
        widths += "500 ";
    widths += "]";
    auto document = documentWithObjects({
        "<< /Widths " + widths + " /Encoding /WinAnsiEncoding /W 2.9 /Neg -3.5 /Str (abc) /Date (D:20230115143000Z)"
        " /RichMediaContent << /Configurations [ << /Instances [ << /Params << /FlashVars (x=1) >> >> ] >> ] >> "
        " /Two [1 2] /AP << /N " + ref(1) + " >> >>",
        "<< /Length 0 /BBox [10 20 110 70] /Matrix [1 0 0 1 5 7] >>\nstream\n\nendstream",
    });
    ASSERT_TRUE(document);
    const OVPDFObject test = document->catalog().dictionaryValue("Test");
    // "@count" at the end of a path gives the number of elements of the array reached, here the 95
    // widths.
    EXPECT_EQ(PVDictionaryGetObjectForPathOfType(test, QStringLiteral("Widths.@count"), QMetaType::Double).toULongLong(), 95u);
    // /Encoding is a name here, not a dictionary, so there is no /Differences to count. Asking for
    // a type makes the result invalid instead of some other value.
    EXPECT_FALSE(PVDictionaryGetObjectForPathOfType(test, QStringLiteral("Encoding.Differences.@count"), QMetaType::Double).isValid());
    // Without a required type, "@count" on something that is no array gives the value itself, here
    // the string.
    EXPECT_EQ(PVDictionaryGetObjectForPath(test, QStringLiteral("Str.@count")).toString(), QStringLiteral("abc"));
    // "#0" selects an array element by its zero-based index, so the path alternates between
    // dictionaries and arrays.
    EXPECT_EQ(PVDictionaryGetString(test, QStringLiteral("RichMediaContent.Configurations.#0.Instances.#0.Params.FlashVars")).toString(),
              QStringLiteral("x=1"));
    // "#5" on two elements fails the walk: the result is the array reached.
    EXPECT_EQ(PVDictionaryGetObjectForPath(test, QStringLiteral("Two.#5")).toList().size(), 2);
    EXPECT_FALSE(PVDictionaryGetObjectForPath(test, QStringLiteral("Missing.Key")).isValid());
    const QVariant stream = PVDictionaryGetStream(test, QStringLiteral("AP.N"));
    ASSERT_TRUE(stream.canConvert<PVStream>());
    const PVStream form = stream.value<PVStream>();
    // /BBox holds two corners, not a size: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(PVBoundingBoxFromStream(form.stream()), QRectF(10, 20, 100, 50));
    EXPECT_EQ(PVMatrixFromStream(form.stream()), QTransform::fromTranslate(5, 7));
    // Integers are read as unsigned: 2.9 loses its fraction and becomes 2, while -3.5 and a
    // missing key both give 0. A caller cannot tell those two apart.
    EXPECT_EQ(PVDictionaryGetInteger(test, "W"), 2u);
    EXPECT_EQ(PVDictionaryGetInteger(test, "Neg"), 0u);
    EXPECT_EQ(PVDictionaryGetInteger(test, "Nothing"), 0u);
    // A name is accepted where a text string is asked for, and comes without its slash.
    EXPECT_EQ(PVDictionaryGetTextString(test, "Encoding").toString(), QStringLiteral("WinAnsiEncoding"));
    EXPECT_EQ(PVDateFromDictionary(test, "Date"), QDateTime(QDate(2023, 1, 15), QTime(14, 30), Qt::UTC));
}

TEST_F(ConverterAndStreamTest, StreamFilesAreCreatedSafelyAndOnlyOnce)
{
    // 3 × 1048576 + 17 = 3145745 bytes, an odd number, so writing in chunks of any even size ends
    // with a partial one that must not be lost or padded.
    const QByteArray payload(3 * 1024 * 1024 + 17, 'm');
    // This is an upper bound for the buffer. compress() replaces it with the real size, and the
    // buffer is cut to that so that /Length is exact.
    uLongf size = compressBound(uLong(payload.size()));
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    ASSERT_EQ(compress(reinterpret_cast<Bytef *>(compressed.data()), &size, reinterpret_cast<const Bytef *>(payload.constData()),
                       uLong(payload.size())),
              Z_OK);
    compressed.truncate(qsizetype(size));
    auto document = documentWithObjects(
        {"<< /Length " + QByteArray::number(compressed.size()) + " /Filter /FlateDecode >>\nstream\n" + compressed + "\nendstream"});
    ASSERT_TRUE(document);
    const PVStream stream(document->catalog().dictionaryValue("Test"));
    ASSERT_TRUE(stream.isValid());
    // The length is that of the encoded data as stored; the file written below has the decoded
    // size.
    EXPECT_EQ(stream.dataLength(), quint64(compressed.size()));

    // The space is dropped, then the second argument and the number are put between the base name
    // and the extension.
    EXPECT_EQ(PVStream::fileNameForAsset(QStringLiteral("my movie.mov"), QStringLiteral("abc"), 3), QStringLiteral("mymovie_abc_3.mov"));
    // Slashes and dots vanish from both parts, so the name cannot lead to another folder. With no
    // extension left, the final dot still stays.
    EXPECT_EQ(PVStream::fileNameForAsset(QStringLiteral("../x.m/../v"), QStringLiteral("u/d"), 1), QStringLiteral("xmv_ud_1."));
    const QUrl url = stream.fileURLWithAssetName(QStringLiteral("my movie.mov"), QStringLiteral("abc"), 3);
    ASSERT_TRUE(url.isLocalFile());
    const QString folder = QDir(OVPathUtilities::applicationTemporaryFolderPath()).filePath(QStringLiteral("ZAZUVEda"));
    EXPECT_EQ(url.toLocalFile(), QDir(folder).filePath(QStringLiteral("mymovie_abc_3.mov")));
    EXPECT_EQ(QFileInfo(url.toLocalFile()).size(), payload.size());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The folder, and the file below, must be open to their owner alone; the mask keeps just the
    // permission bits of the mode.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(url.toLocalFile()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A second request finds the file.
    EXPECT_EQ(stream.fileURLWithPath(url.toLocalFile()), url);

    // A link planted at the path is not followed, and nothing is written through it.
    const QString target = QDir(homePath()).filePath(QStringLiteral("victim"));
    const QString planted = QDir(folder).filePath(QStringLiteral("planted.bin"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(planted).constData()), 0);
    OVError error;
    EXPECT_TRUE(stream.fileURLWithName(QStringLiteral("planted.bin"), &error).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
    // A name that climbs out of the folder is refused with an empty URL as well.
    EXPECT_TRUE(stream.fileURLWithName(QStringLiteral("../outside.bin"), &error).isEmpty());
}

TEST_F(ConverterAndStreamTest, DamagedStreamLeavesNoFile)
{
    // The six bytes match /Length but are not zlib data, so the object can be found and it is the
    // decoding that fails.
    auto document = documentWithObjects({"<< /Length 6 /Filter /FlateDecode >>\nstream\nbroken\nendstream"});
    ASSERT_TRUE(document);
    const PVStream stream(document->catalog().dictionaryValue("Test"));
    const QString target = QDir(homePath()).filePath(QStringLiteral("broken.bin"));
    OVError error;
    EXPECT_TRUE(stream.fileURLWithPath(target, &error).isEmpty());
    // Whatever was begun at the target before the failure must be gone, or a later request could
    // take it for a finished file.
    EXPECT_FALSE(QFileInfo::exists(target));
}

}

TEST_F(ConverterAndStreamTest, ImagesReadTheirColourSpaceAndDecodeArray)
{
    // A 2×1 image of each kind; the expected colours of its two pixels.
    struct ImageCase
    {
        const char *name;
        QByteArray dictionary;
        QByteArray samples;
        // Objects placed after the image in the document; ref(1) in `dictionary` means the first
        // of them.
        QList<QByteArray> extra;
        QRgb first, second;
    };
    // Three RGB entries: index 0 is red, 1 green and 2 blue. The 2 in the /Indexed arrays is the
    // highest index, not the count.
    const QByteArray rgbLookup = QByteArray::fromHex("ff000000ff000000ff");
    // Samples are packed from the high bit down: 0x40 is 0100 0000, so at one bit the pixels are 0
    // and 1, and 0x12 at four bits gives indexes 1 and 2. /Decode [2 0] maps bit 0 to index 2
    // (blue) and bit 1 to index 0 (red). The ICC streams hold the text "none", so colour comes
    // from /Alternate or, without one, from /N, where 1 means gray.
    const QList<ImageCase> cases = {
        {"gray", "/ColorSpace /DeviceGray /BitsPerComponent 8", QByteArray::fromHex("00ff"), {}, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"gray inverted by /Decode", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", QByteArray::fromHex("00ff"), {},
         qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"one-bit CalGray reads as gray", "/ColorSpace /CalGray /BitsPerComponent 1", QByteArray::fromHex("40"), {}, qRgb(0, 0, 0),
         qRgb(255, 255, 255)},
        {"rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8", QByteArray::fromHex("ff000000ff00"), {}, qRgb(255, 0, 0),
         qRgb(0, 255, 0)},
        {"cmyk", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", QByteArray::fromHex("00ffff00000000ff"), {}, qRgb(255, 0, 0),
         qRgb(0, 0, 0)},
        {"indexed, string lookup", "/ColorSpace [/Indexed /DeviceRGB 2 <" + rgbLookup.toHex() + ">] /BitsPerComponent 8",
         QByteArray::fromHex("0201"), {}, qRgb(0, 0, 255), qRgb(0, 255, 0)},
        {"indexed, 4 bits, stream lookup", "/ColorSpace [/Indexed /DeviceRGB 2 " + ref(1) + "] /BitsPerComponent 4",
         QByteArray::fromHex("12"), {"<< /Length 9 >>\nstream\n" + rgbLookup + "\nendstream"}, qRgb(0, 255, 0), qRgb(0, 0, 255)},
        {"indexed with /Decode [2 0]", "/ColorSpace [/Indexed /DeviceRGB 2 <" + rgbLookup.toHex() + ">] /BitsPerComponent 1 /Decode [2 0]",
         QByteArray::fromHex("40"), {}, qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"ICC without a readable profile: its alternate", "/ColorSpace [/ICCBased " + ref(1) + "] /BitsPerComponent 8",
         QByteArray::fromHex("0000ffffff00"), {"<< /N 3 /Alternate /DeviceRGB /Length 4 >>\nstream\nnone\nendstream"},
         qRgb(0, 0, 255), qRgb(255, 255, 0)},
        {"ICC by its component count", "/ColorSpace [/ICCBased " + ref(1) + "] /BitsPerComponent 8", QByteArray::fromHex("80ff"),
         {"<< /N 1 /Length 4 >>\nstream\nnone\nendstream"}, qRgb(128, 128, 128), qRgb(255, 255, 255)},
    };
    for (const ImageCase &imageCase : cases) {
        SCOPED_TRACE(imageCase.name);
        QList<QByteArray> objects = {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 " + imageCase.dictionary + " /Length "
                                     + QByteArray::number(imageCase.samples.size()) + " >>\nstream\n" + imageCase.samples
                                     + "\nendstream"};
        objects += imageCase.extra;
        auto document = documentWithObjects(objects);
        ASSERT_TRUE(document);
        const QImage image = PVStream(document->catalog().dictionaryValue("Test")).image();
        // Has to stop the test on a mismatch, since the pixels read next lie within a 2 × 1 image
        // only.
        ASSERT_EQ(image.size(), QSize(2, 1));
        EXPECT_EQ(image.pixel(0, 0), imageCase.first);
        EXPECT_EQ(image.pixel(1, 0), imageCase.second);
    }

    // No image: an unknown array family, an indexed space over a pattern, too few samples.
    for (const QByteArray &dictionary : {QByteArray("/ColorSpace [/Pattern] /BitsPerComponent 8"),
                                         QByteArray("/ColorSpace [/Indexed /Pattern 1 <0000>] /BitsPerComponent 8"),
                                         QByteArray("/ColorSpace /DeviceRGB /BitsPerComponent 8")}) {
        SCOPED_TRACE(dictionary.constData());
        auto document = documentWithObjects(
            {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 " + dictionary + " /Length 2 >>\nstream\n\x01\x02\nendstream"});
        ASSERT_TRUE(document);
        EXPECT_TRUE(PVStream(document->catalog().dictionaryValue("Test")).image().isNull());
    }
}
