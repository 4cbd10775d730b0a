/*
 * Checks how declared document types are found, from file extension to type identifier and from
 * there to name and icons. The declarations come from Info.plist and are kept for the whole
 * process after the first read, so a test that needs a fresh read calls resetDocumentTypes()
 * first. The second test points the resources folder at its own plist and afterwards restores both
 * the variable and the kept declarations.
 */
#include "core/OVBundle.h"
#include "core/OVDocumentTypes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(DocumentTypes, ShippedDeclarations)
{
    // An earlier test may already have caused a read, possibly from another folder.
    OVDocumentTypes::resetDocumentTypes();
    ASSERT_FALSE(OVBundle::pathForResource(QStringLiteral("Info.plist")).isEmpty());
    EXPECT_EQ(OVDocumentTypes::documentTypes().size(), 6);

    // Every extension the app knows leads to a declared type, so the file lists show real names.
    for (const char *extension : {"pdf", "ovb", "epub", "zip", "eff", "erp"}) {
        const QString uti = OVDocumentTypes::utiForFileExtension(QString::fromLatin1(extension));
        ASSERT_FALSE(uti.isEmpty()) << extension;
        EXPECT_FALSE(OVDocumentTypes::documentTypeWithUTI(uti).isEmpty()) << extension;
        EXPECT_FALSE(OVDocumentTypes::typeIconFilesForUTI(uti).isEmpty()) << extension;
    }
    // Extensions and type identifiers are matched without regard to case. An unknown or empty
    // extension gives an empty identifier.
    EXPECT_EQ(OVDocumentTypes::utiForFileExtension(QStringLiteral("PDF")), QStringLiteral("public.pdf"));
    EXPECT_EQ(OVDocumentTypes::utiForFileExtension(QStringLiteral("Eff")), QStringLiteral("com.orvanta.eff"));
    EXPECT_EQ(OVDocumentTypes::utiForFileExtension(QStringLiteral("docx")), QString());
    EXPECT_EQ(OVDocumentTypes::utiForFileExtension(QString()), QString());

    EXPECT_EQ(OVDocumentTypes::typeNameForUTI(QStringLiteral("PUBLIC.PDF")), QStringLiteral("PDF Document"));
    // An unknown type still gets a text to show, its identifier in brackets, while its declaration
    // and icons are empty.
    EXPECT_EQ(OVDocumentTypes::typeNameForUTI(QStringLiteral("com.example.none")), QStringLiteral("[com.example.none]"));
    EXPECT_TRUE(OVDocumentTypes::documentTypeWithUTI(QStringLiteral("com.example.none")).isEmpty());
    EXPECT_TRUE(OVDocumentTypes::typeIconFilesForUTI(QStringLiteral("com.example.none")).isEmpty());
}

TEST(DocumentTypes, ReadOnceAndIconsOfEveryDeclaringType)
{
    QTemporaryDir resources;
    // An unset variable and an empty one both read as empty here, and both are unset at the end.
    const QByteArray previous = qgetenv("ORVANTA_RESOURCES_DIR");
    qputenv("ORVANTA_RESOURCES_DIR", QFile::encodeName(resources.path()));
    // The file is closed when the lambda returns, so the content is on disk before the next read.
    // The ASSERT leaves only the lambda, not the test.
    auto writeInfo = [&](const QByteArray &types) {
        QFile file(resources.filePath(QStringLiteral("Info.plist")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>CFBundleDocumentTypes</key><array>" + types + "</array></dict></plist>");
    };
    // Both types claim the same identifier, the second in other letter case and as its second
    // entry.
    writeInfo("<dict><key>CFBundleTypeName</key><string>A</string>"
              "<key>CFBundleTypeIconFiles</key><array><string>a1</string><string>a2</string></array>"
              "<key>LSItemContentTypes</key><array><string>x.shared</string></array></dict>"
              "<dict><key>CFBundleTypeName</key><string>B</string>"
              "<key>CFBundleTypeIconFiles</key><array><string>b1</string></array>"
              "<key>LSItemContentTypes</key><array><string>x.other</string><string>X.Shared</string></array></dict>");
    OVDocumentTypes::resetDocumentTypes();
    // The name comes from the first declaring type, the icons from all of them in the order of
    // declaration: a1 and a2 from A, then b1 from B.
    EXPECT_EQ(OVDocumentTypes::typeNameForUTI(QStringLiteral("x.shared")), QStringLiteral("A"));
    EXPECT_EQ(OVDocumentTypes::typeIconFilesForUTI(QStringLiteral("x.shared")), (QStringList{"a1", "a2", "b1"}));

    // A change at run time is not seen: the declarations are read once.
    writeInfo("");
    // The file now declares nothing, yet the two types read before are still there because no
    // reset came between.
    EXPECT_EQ(OVDocumentTypes::documentTypes().size(), 2);

    // No declarations at all: every question gets its empty answer.
    QFile::remove(resources.filePath(QStringLiteral("Info.plist")));
    OVDocumentTypes::resetDocumentTypes();
    EXPECT_TRUE(OVDocumentTypes::documentTypes().isEmpty());
    EXPECT_EQ(OVDocumentTypes::typeNameForUTI(QStringLiteral("public.pdf")), QStringLiteral("[public.pdf]"));

    if (previous.isEmpty())
        qunsetenv("ORVANTA_RESOURCES_DIR");
    else
        qputenv("ORVANTA_RESOURCES_DIR", previous);
    // Drops the empty declarations kept from the temporary folder; later tests would otherwise
    // find no types even with the variable restored.
    OVDocumentTypes::resetDocumentTypes();
}

} // namespace
