// A document's override classes: the app's subclasses made in place of the framework's parsers,
// page infos, bookmark parser and annotation store, and its annotation kinds read from the PDF and
// from the side file.

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/Model/PVLabelParser.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/TextParser/PVTextParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using ProviderRef = std::shared_ptr<PVDocumentProvider>;

class ClassOverridesTestDocumentParser : public PVDocumentParser
{
public:
    explicit ClassOverridesTestDocumentParser(const ProviderRef &provider) : PVDocumentParser(provider) {}
    // Refuses every file, so the provider must turn embedding off.
    bool parseDocument(OVError *error) override
    {
        // Fills in the error and supplies the return value in one step. The error reaches the
        // provider, which reacts by refusing to embed annotations.
        return OVError::fail(error, OVError(PVErrorDomain(), 700, QStringLiteral("refused by the app")));
    }
};

// Returns one fixed label and ignores the file. The test PDF defines no page labels, so seeing
// "Cover" on page 0 proves that this parser ran.
class ClassOverridesTestLabelParser : public PVLabelParser
{
public:
    explicit ClassOverridesTestLabelParser(const ProviderRef &provider) : PVLabelParser(provider) {}
    std::optional<PVOrderedDictionary<quint64, QString>> parseDocument() override
    {
        PVOrderedDictionary<quint64, QString> labels;
        // The value comes first and the key second: page 0 gets the label "Cover".
        labels.setObject(QStringLiteral("Cover"), 0);
        return labels;
    }
};

// Adds no behaviour. Its type is the whole point: a dynamic_cast in the test succeeds if the
// provider made this class and gives null if it made the framework's.
class ClassOverridesTestOutlineParser : public PVOutlineParser
{
public:
    explicit ClassOverridesTestOutlineParser(const ProviderRef &provider) : PVOutlineParser(provider) {}
};

class ClassOverridesTestAnnotationParser : public PVAnnotationParser
{
public:
    explicit ClassOverridesTestAnnotationParser(const ProviderRef &provider) : PVAnnotationParser(provider) {}
};

// Stands in for the side file store, which the annotation parser makes and not the provider
// itself, so it shows that the override table reaches one level further down.
class ClassOverridesTestStore : public PVFileAnnotationProvider
{
public:
    explicit ClassOverridesTestStore(const ProviderRef &provider) : PVFileAnnotationProvider(provider) {}
};

// Takes the same arguments in the same order as PVPageInfo and hands them on. They must agree with
// the types listed when the class is registered, because it is made through that signature.
class ClassOverridesTestPageInfo : public PVPageInfo
{
public:
    ClassOverridesTestPageInfo(quint64 page, const QRectF &rect, qint64 rotation, PVDocumentProvider *provider)
        : PVPageInfo(page, rect, rotation, provider)
    {
    }
};

class ClassOverridesTestTextParser : public PVTextParser
{
public:
    ClassOverridesTestTextParser(const std::shared_ptr<OVPDFDocumentRef> &document, quint64 page, PVFontCache *fonts, bool hide,
                                 OVPDFBox box)
        : PVTextParser(document, page, fonts, hide, box)
    {
    }
};

// Made from a folder path, unlike the parsers that take a provider. That difference also makes it
// the unsuitable replacement for PVDocumentParser in the second test.
class ClassOverridesTestBookmarkParser : public PVBookmarkParser
{
public:
    explicit ClassOverridesTestBookmarkParser(QString folder) : PVBookmarkParser(std::move(folder)) {}
};

class ClassOverridesTestShape : public PVShapeAnnotation
{
public:
    // Has to equal the name under which the class is registered, since override tables refer to
    // annotation kinds by that string.
    QString className() const override { return QStringLiteral("ClassOverridesTestShape"); }
};

class ClassOverridesTestLink : public PVLinkAnnotation
{
public:
    QString className() const override { return QStringLiteral("ClassOverridesTestLink"); }
};

// Derives from the highlight kind and not from the shape kind, which is what the last part of the
// annotation test needs: a registered class that cannot replace a stored shape.
class ClassOverridesTestHighlight : public PVHighlightAnnotation
{
public:
    QString className() const override { return QStringLiteral("ClassOverridesTestHighlight"); }
};

// Makes the app's classes known by name. SetUp calls it before each test, and call_once keeps the
// registration to a single run per process.
void classOverridesTestRegister()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Comes first so that the framework's annotation kinds are registered before the app's
        // kinds name them as their parents.
        PVRegisterAnnotationClasses();
        // The template arguments are the base class, the class to make and its constructor
        // arguments; the strings are the registered name and the parent's name. Override tables
        // use the registered name, here "AppDocumentParser", and not the C++ class name.
        PVRegisterClassWithArguments<PVDocumentParser, ClassOverridesTestDocumentParser, ProviderRef>("AppDocumentParser",
                                                                                                       "PVDocumentParser");
        PVRegisterClassWithArguments<PVLabelParser, ClassOverridesTestLabelParser, ProviderRef>("AppLabelParser", "PVLabelParser");
        PVRegisterClassWithArguments<PVOutlineParser, ClassOverridesTestOutlineParser, ProviderRef>("AppOutlineParser",
                                                                                                     "PVOutlineParser");
        PVRegisterClassWithArguments<PVAnnotationParser, ClassOverridesTestAnnotationParser, ProviderRef>("AppAnnotationParser",
                                                                                                           "PVAnnotationParser");
        PVRegisterClassWithArguments<PVFileAnnotationProvider, ClassOverridesTestStore, ProviderRef>("AppStore",
                                                                                                      "PVFileAnnotationProvider");
        // Four constructor arguments, with the provider as a plain pointer where the parsers take
        // a shared one. The list must match what the framework passes when it makes a page info.
        PVRegisterClassWithArguments<PVPageInfo, ClassOverridesTestPageInfo, quint64, QRectF, qint64, PVDocumentProvider *>(
            "AppPageInfo", "PVPageInfo");
        PVRegisterClassWithArguments<PVTextParser, ClassOverridesTestTextParser, std::shared_ptr<OVPDFDocumentRef>, quint64,
                                     PVFontCache *, bool, OVPDFBox>("AppTextParser", "PVTextParser");
        PVRegisterClassWithArguments<PVBookmarkParser, ClassOverridesTestBookmarkParser, QString>("AppBookmarkParser",
                                                                                                   "PVBookmarkParser");
        // Annotation kinds are registered without constructor arguments; their values are filled
        // in after they are made.
        PVRegisterModelClass<ClassOverridesTestShape>("ClassOverridesTestShape", "PVShapeAnnotation");
        PVRegisterModelClass<ClassOverridesTestLink>("ClassOverridesTestLink", "PVLinkAnnotation");
        PVRegisterModelClass<ClassOverridesTestHighlight>("ClassOverridesTestHighlight", "PVHighlightAnnotation");
    });
}

// One page with text, a URL link and a square.
QByteArray classOverridesTestPDF()
{
    // The objects are numbered by position, starting at 1, so the page refers to the link as 4 and
    // the square as 5. The square's rectangle names its upper right corner first, which a reader
    // has to put in order: from x 100 to 200 and y 150 to 200.
    return PDFFixtureBuilder::classicPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
         "<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /A << /S /URI /URI (https://example.invalid/a) >> >>",
         "<< /Type /Annot /Subtype /Square /Rect [200 200 100 150] /IC [0 0 1] >>"});
}

class ClassOverridesTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because the PDF is written into the home folder that it
        // prepares.
        TestAppHomeFixture::SetUp();
        classOverridesTestRegister();
        m_path = QDir(appHome().rootPath()).filePath("overrides.pdf");
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope at the end of SetUp, so its content is
        // complete before a test opens the document.
        file.write(classOverridesTestPDF());
    }
    // Opens the shared PDF with the given override table. The table is set before the caller can
    // ask for a parser, so the parsers that the tests examine are made with it in place.
    std::unique_ptr<PVDocument> open(const PVOverrideClassNames &overrides, qint64 saveMode = 2)
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(m_path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode(saveMode));
        OVError error;
        // An EXPECT is used because ASSERT_TRUE returns without a value, which does not compile in
        // a function that returns a document.
        EXPECT_TRUE(document->setOverrideClassNames(overrides, &error)) << error.title().toStdString();
        return document;
    }
    QString m_path;
};

} // namespace

// Replaces eight classes at once and reaches each through its usual accessor, where dynamic_cast
// tells the app's class from the framework's. A second document without a table then serves as the
// counter-check.
TEST_F(ClassOverridesTest, TheAppsSubclassesAreMadeInPlaceOfTheFrameworkClasses)
{
    auto document = open({{"PVDocumentParser", "AppDocumentParser"},
                          {"PVLabelParser", "AppLabelParser"},
                          {"PVOutlineParser", "AppOutlineParser"},
                          {"PVAnnotationParser", "AppAnnotationParser"},
                          {"PVFileAnnotationProvider", "AppStore"},
                          {"PVPageInfo", "AppPageInfo"},
                          {"PVTextParser", "AppTextParser"},
                          {"PVBookmarkParser", "AppBookmarkParser"}});
    // value(0) gives a null pointer if there are no providers, which the next line turns into a
    // clean stop.
    const ProviderRef provider = document->documentProviders().value(0);
    ASSERT_TRUE(provider);

    EXPECT_TRUE(dynamic_cast<ClassOverridesTestDocumentParser *>(provider->documentParser()));
    // The replacement's own parse ran: it refused the file, so nothing may be embedded.
    EXPECT_FALSE(provider->canEmbedAnnotations());
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestLabelParser *>(provider->labelParser()));
    EXPECT_EQ(document->pageLabelForPage(0, false), "Cover");
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestOutlineParser *>(provider->outlineParser()));
    PVAnnotationParser *annotations = provider->annotationParser();
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestAnnotationParser *>(annotations));
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestStore *>(annotations->fileAnnotationProvider()));
    // Detached and attached again, the store is still the app's.
    annotations->setDocumentProvider(provider);
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestStore *>(annotations->fileAnnotationProvider()));

    const auto info = document->pageInfoForPage(0);
    ASSERT_TRUE(info);
    EXPECT_TRUE(dynamic_cast<const ClassOverridesTestPageInfo *>(info.get()));
    // The rectangle is the page's MediaBox, so the real page values were passed through the
    // subclass constructor.
    EXPECT_EQ(info->pageRect(), QRectF(0, 0, 300, 300));
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestTextParser *>(document->textParserForPage(0).get()));
    EXPECT_TRUE(dynamic_cast<ClassOverridesTestBookmarkParser *>(document->bookmarkParser()));

    // A copy keeps the table; a document without one makes the framework's classes.
    EXPECT_EQ(document->copy()->overrideClassNames().value("PVLabelParser"), "AppLabelParser");
    auto plain = open({});
    const ProviderRef plainProvider = plain->documentProviders().value(0);
    EXPECT_FALSE(dynamic_cast<ClassOverridesTestDocumentParser *>(plainProvider->documentParser()));
    // The same file can be embedded into here, so the refusal above came from the app's parser and
    // not from the PDF.
    EXPECT_TRUE(plainProvider->canEmbedAnnotations());
    EXPECT_FALSE(dynamic_cast<const ClassOverridesTestPageInfo *>(plain->pageInfoForPage(0).get()));
    EXPECT_FALSE(dynamic_cast<ClassOverridesTestStore *>(plainProvider->annotationParser()->fileAnnotationProvider()));
}

// setOverrideClassNames checks a table before accepting it, while overrideClass takes an entry for
// a class that is unknown or unsuitable. Such an entry is found out on use, with a logged error
// and the framework's class as the result.
TEST_F(ClassOverridesTest, TablesAreCheckedAndBadEntriesFallBackToTheFrameworkClass)
{
    auto document = open({{"PVLabelParser", "AppLabelParser"}});

    // An unrelated class refuses the whole table and the old one stays.
    OVError error;
    // AppOutlineParser is registered, but its parent is PVOutlineParser, so it cannot stand in for
    // a label parser.
    EXPECT_FALSE(document->setOverrideClassNames({{"PVLabelParser", "AppOutlineParser"}}, &error));
    EXPECT_TRUE(error.title().startsWith("AppOutlineParser isn't a subclass of PVLabelParser"));
    EXPECT_EQ(document->classForClass("PVLabelParser"), "AppLabelParser");
    // A class without an entry in the table resolves to itself.
    EXPECT_EQ(document->classForClass("PVOutlineParser"), "PVOutlineParser");

    // A name no class has: one error line, and the framework class is made.
    EXPECT_FALSE(document->overrideClass("PVDocumentParser", QString()));
    // The unknown name is accepted here and is looked up when classForClass is asked, which is why
    // the log is captured around that call.
    EXPECT_TRUE(document->overrideClass("PVDocumentParser", "NoSuchParser"));
    {
        TestLogCapture capture;
        EXPECT_EQ(document->classForClass("PVDocumentParser"), "PVDocumentParser");
        EXPECT_TRUE(capture.contains("Couldn't find class NoSuchParser in runtime"));
    }
    // An unchecked entry naming a class made with other arguments: an error line, and the
    // framework's parser, which reads the file as usual.
    EXPECT_TRUE(document->overrideClass("PVDocumentParser", "AppBookmarkParser"));
    // Capturing has to begin before the parser is requested, because making it is what writes the
    // error line.
    TestLogCapture capture;
    PVDocumentParser *parser = document->documentProviders().value(0)->documentParser();
    ASSERT_TRUE(parser);
    EXPECT_FALSE(dynamic_cast<ClassOverridesTestDocumentParser *>(parser));
    EXPECT_TRUE(capture.contains("AppBookmarkParser cannot be made in place of PVDocumentParser"));
    EXPECT_TRUE(document->documentProviders().value(0)->canEmbedAnnotations());
}

// The parts build on each other through the same PDF and side file: the first reads the two
// annotations of the PDF, the second saves a third one to the side file, and the last two read all
// three with different overrides.
TEST_F(ClassOverridesTest, AnnotationKindsComeAsTheAppsClassesFromThePDFAndTheSideFile)
{
    const PVOverrideClassNames kinds{{"PVShapeAnnotation", "ClassOverridesTestShape"}, {"PVLinkAnnotation", "ClassOverridesTestLink"}};
    {
        // Read from the PDF.
        auto document = open(kinds, 1);
        const auto annotations = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
        ASSERT_EQ(annotations.size(), 2);
        const auto link = std::dynamic_pointer_cast<ClassOverridesTestLink>(annotations.at(0));
        ASSERT_TRUE(link);
        // The link has to carry an action as well, so the app's class was filled from the PDF's
        // URI entry and not merely created.
        ASSERT_TRUE(link->action());
        EXPECT_TRUE(std::dynamic_pointer_cast<ClassOverridesTestShape>(annotations.at(1)));
        // The reversed corners in the PDF, (200, 200) and (100, 150), come out as origin (100,
        // 150) with width 100 and height 50.
        EXPECT_EQ(annotations.at(1)->boundingBox(), QRectF(100, 150, 100, 50));
    }
    // Saved into the side file by a document without overrides...
    {
        auto document = open({}, 1);
        PVAnnotationParser *parser = document->documentProviders().value(0)->annotationParser();
        // Created as the framework's own class, so the side file does not mention the app's.
        // Whatever class is read back later is decided by the reader's table.
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(20, 20, 60, 30));
        square->setColor(Qt::red);
        ASSERT_TRUE(parser->addAnnotations({square}, 0));
        OVError error;
        ASSERT_TRUE(parser->saveAnnotationsWithError(&error)) << error.description().toStdString();
    }
    // ...and read back by one with them: the side file's shapes decode as the app's class with
    // their values.
    {
        auto document = open(kinds, 1);
        const auto annotations = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
        // Two annotations from the PDF and one from the side file, which comes last and is
        // therefore at index 2.
        ASSERT_EQ(annotations.size(), 3);
        const auto added = std::dynamic_pointer_cast<ClassOverridesTestShape>(annotations.at(2));
        ASSERT_TRUE(added);
        EXPECT_EQ(added->boundingBox(), QRectF(20, 20, 60, 30));
        EXPECT_EQ(added->color(), QColor(Qt::red));
        // Filling in the values while decoding must not mark the annotation as changed, or merely
        // opening a document would leave it with something to save.
        EXPECT_FALSE(added->isDirty());
        EXPECT_EQ(added->page(), 0u);
    }
    // An unchecked entry whose class is not below the stored one: an error line, and the
    // framework's class as stored.
    {
        auto document = open({}, 1);
        // Uses overrideClass because it accepts the entry without comparing the classes; the
        // mismatch then shows when the stored shape is decoded.
        ASSERT_TRUE(document->overrideClass("PVShapeAnnotation", "ClassOverridesTestHighlight"));
        TestLogCapture capture;
        const auto annotations = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
        ASSERT_EQ(annotations.size(), 3);
        // Compares the exact class name, since a dynamic_cast to PVShapeAnnotation would also
        // succeed for a subclass.
        EXPECT_EQ(annotations.at(2)->className(), "PVShapeAnnotation");
        EXPECT_EQ(annotations.at(2)->boundingBox(), QRectF(20, 20, 60, 30));
        EXPECT_TRUE(capture.contains("ClassOverridesTestHighlight"));
    }
}
