/*
 * Checks small value types and conversions of the EPUB code: media types found by name or by file
 * name, the defaults and resource store of the book model, and colours read from and written as
 * hexadecimal text. The tests share no fixture; each builds its own values and compares them with
 * literal tables.
 */
#include "epub/model/BRBook.h"
#include "epub/model/MediaType.h"
#include "epub/util/BRColorHex.h"

#include <gtest/gtest.h>

namespace {

TEST(EpubMediaTypes, LookupsByNameAndByFileName)
{
    ASSERT_EQ(MediaType::knownTypes().size(), 21);
    EXPECT_EQ(MediaType::lookup(QStringLiteral("application/smil+xml"), std::nullopt), MediaType::smil());
    // A name that isn't registered gives a new type that keeps the name and takes its default
    // extension from the file name: "Text/chapter1.xhtml" gives "xhtml". Its list of extensions
    // stays empty.
    const MediaType unknown = MediaType::lookup(QStringLiteral("application/x-unknown"), QStringLiteral("Text/chapter1.xhtml"));
    EXPECT_EQ(unknown.name, QStringLiteral("application/x-unknown"));
    EXPECT_EQ(unknown.defaultExtension, QStringLiteral("xhtml"));
    EXPECT_TRUE(unknown.extensions.isEmpty());
    for (const MediaType &known : MediaType::knownTypes())
        EXPECT_NE(unknown, known);
    const MediaType empty = MediaType::lookup(QString(), std::nullopt);
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_TRUE(empty.defaultExtension.isEmpty());

    // The extension is matched with its case: "a/chapter.html" is found and "a.HTML" is not. A
    // name without a dot finds nothing.
    const struct
    {
        const char *fileName;
        const char *type; // nullptr: none
    } byFileName[] = {
        {"a/chapter.html", "application/xhtml+xml"}, {"cover.jpeg", "image/jpeg"}, {"b.xml", "application/xhtml+xml"},
        {"cover.png", nullptr},                      {"content.opf", nullptr},      {"README", nullptr},
        {"a.HTML", nullptr},
    };
    for (const auto &c : byFileName) {
        const std::optional<MediaType> found = MediaType::lookup(QLatin1String(c.fileName));
        if (c.type) {
            // value_or turns a missing result into a failed comparison that names the file, where
            // reading an empty optional would be undefined.
            EXPECT_EQ(found.value_or(MediaType()).name, QLatin1String(c.type)) << c.fileName;
        } else {
            EXPECT_FALSE(found) << c.fileName;
        }
    }
}

TEST(EpubBookModel, LookupsAndDefaults)
{
    BRBook book;
    EXPECT_FALSE(book.title());
    EXPECT_FALSE(book.authorName());
    EXPECT_EQ(book.metadata.language, QStringLiteral("en-US"));
    EXPECT_EQ(book.playbackActiveClass(), QStringLiteral("epub-media-overlay-playing"));
    // The class is looked up in the metadata at the call, so an entry added after the first call
    // replaces the default.
    book.metadata.metaAttributes.append(Meta{{}, {}, {}, QStringLiteral("media:playback-active-class"), QStringLiteral("reading"), {}});
    EXPECT_EQ(book.playbackActiveClass(), QStringLiteral("reading"));

    // Two items with one href: only the second is kept, whatever the lookup.
    auto first = std::make_shared<BRResource>();
    first->id = QStringLiteral("one");
    first->href = QStringLiteral("a.xhtml");
    first->properties = QStringLiteral("nav");
    auto second = std::make_shared<BRResource>();
    second->id = QStringLiteral("two");
    second->href = QStringLiteral("a.xhtml");
    second->properties = QStringLiteral("nav");
    book.resources.add(first);
    book.resources.add(second);
    EXPECT_EQ(book.resources.count(), 1);
    // Compares shared pointers, so it must be the very object added second and not an equal copy.
    EXPECT_EQ(book.resources.resourceWithHref(QStringLiteral("a.xhtml")), second);
    // The replaced item is gone from the lookup by id too, though its id was different from the
    // new one's.
    EXPECT_FALSE(book.resources.resourceWithId(QStringLiteral("one")));
    EXPECT_EQ(book.resources.resourceWithProperty(QStringLiteral("nav")), second);

    BRResource noHref;
    noHref.href = QString(QLatin1String(""));
    noHref.fullHref = QStringLiteral("/x/y");
    EXPECT_FALSE(noHref.basePath());
    BRResource audio;
    audio.href = QStringLiteral("audio/ch1.smil");
    audio.fullHref = QStringLiteral("/data/book/OEBPS/audio/ch1.smil");
    // The base path is the folder part of fullHref, not of href.
    EXPECT_EQ(audio.basePath(), QStringLiteral("/data/book/OEBPS/audio"));
    audio.fullHref = QStringLiteral("ch1.smil");
    EXPECT_EQ(audio.basePath(), QString(QLatin1String("")));
}

TEST(EpubColours, FromAndToHexadecimalText)
{
    // Short forms repeat each digit: the 8 in "#F008" is 8 * 17 = 136. Text without "#" or of a
    // wrong length gives opaque black. Otherwise the digits are read as one number up to the first
    // bad character, so "#12XXXX" is 0x12 and lands in blue, and "#0x1234" is 0x1234, green 0x12
    // and blue 0x34.
    const struct
    {
        const char *text;
        int red, green, blue, alpha; // in 255ths, or for the short forms in 15ths times 17
    } cases[] = {
        {"#FFF", 255, 255, 255, 255},
        {"#F008", 255, 0, 0, 136},
        {"#3366CC", 0x33, 0x66, 0xCC, 255},
        {"#3366CC80", 0x33, 0x66, 0xCC, 0x80},
        {"3366CC", 0, 0, 0, 255},
        {"#12345", 0, 0, 0, 255},
        {"#G12345", 0, 0, 0, 255},
        {"#12XXXX", 0, 0, 0x12, 255},
        {"#0x1234", 0, 0x12, 0x34, 255},
        {"", 0, 0, 0, 255},
    };
    for (const auto &c : cases) {
        const QColor color = BRColorHex::colorFromHexString(QLatin1String(c.text));
        EXPECT_EQ(color.red(), c.red) << c.text;
        EXPECT_EQ(color.green(), c.green) << c.text;
        EXPECT_EQ(color.blue(), c.blue) << c.text;
        EXPECT_EQ(color.alpha(), c.alpha) << c.text;
    }
    EXPECT_EQ(BRColorHex::hexString(QColor::fromRgbF(1, 0, 0, 1), true), QStringLiteral("#FF0000FF"));
    EXPECT_EQ(BRColorHex::hexString(QColor::fromRgbF(1, 0, 0, 1), false), QStringLiteral("#FF0000"));
    // Channels are cut off, not rounded: 0.5 * 255 = 127.5 becomes 127, which is 7F.
    EXPECT_EQ(BRColorHex::hexString(QColor::fromRgbF(0.5, 0.5, 0.5, 1), false), QStringLiteral("#7F7F7F"));
    // Every byte comes back as itself.
    for (int v = 0; v < 256; ++v) {
        // All three "%1" take the same two digits, so 10 gives "#0A0A0A". Because writing cuts
        // off, a channel read back slightly too low would come out one less here.
        const QString text = QStringLiteral("#%1%1%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        ASSERT_EQ(BRColorHex::hexString(BRColorHex::colorFromHexString(text), false), text);
    }
    // For this pure red the saturation drops from 1 to 0.3, while hue, value and alpha stay. The
    // tolerance covers QColor's storage of channels as integers.
    const QColor tint = BRColorHex::highlightTint(QColor::fromRgbF(1, 0, 0, 0.5));
    EXPECT_NEAR(tint.hsvHueF(), 0.0, 1e-3);
    EXPECT_NEAR(tint.hsvSaturationF(), 0.3, 1e-3);
    EXPECT_NEAR(tint.valueF(), 1.0, 1e-3);
    EXPECT_NEAR(tint.alphaF(), 0.5, 1e-3);
}

} // namespace
