/*
 * Ties a PDF to the stored version it belongs to. The constructor takes the file, the UID and the
 * save mode from the version, and the overrides start from PVDocument's own answer or fall back to
 * it. m_version is not owned and may be null, which each override that uses it checks first.
 * Making a document provider may also change the file, by removing watermarks, and then saves the
 * outcome in the version's store.
 */
#include "viewers/OVPDFDocument.h"

#include "viewers/OVPVWatermarkAnnotation.h"

#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QRegularExpression>

OVPDFDocument::OVPDFDocument(DocumentVersion *version) : m_version(version)
{
    // Done before a file is set, so that the watermark class is already registered when this
    // document's annotations are read.
    OVPVWatermarkAnnotation::registerAnnotationClass();
    if (!version)
        return;
    initWithURL(version->localURL());
    setUID(version->fileHash());
    setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    Document *document = version->document();
    DocumentVersion *current = document ? document->lastVersion() : nullptr;
    // Being different from the last version is not enough, the number must also be lower: 1.0 is
    // old beside a last version 2.0, while a second version numbered 2.0 is not.
    m_isOldVersion = current && current != version && version->floatVersion() < current->floatVersion();
}

OVPDFDocument::OVPDFDocument(Document *document) : OVPDFDocument(document ? document->lastVersion() : nullptr) {}

QVariantMap OVPDFDocument::renderOptions() const
{
    QVariantMap options = PVDocument::renderOptions();
    // With the preference off the key is left out rather than set to false, so whatever
    // PVDocument's options hold stays in force.
    if (OVPreferences::sharedInstance()->pvColorInverted())
        options.insert(QStringLiteral("kPVInvertRendering"), true);
    return options;
}

QUrl OVPDFDocument::fileURL() const
{
    const QUrl stored = PVDocument::fileURL();
    const QString home = OVPathUtilities::applicationHomeFolderPath();
    // The separator is part of the comparison: without it "/data/app2/a.pdf" would pass for a file
    // below the home "/data/app".
    if (!m_version || !stored.isLocalFile() || home.isEmpty() || stored.toLocalFile().startsWith(home + QLatin1Char('/')))
        return stored;
    return m_version->localURL();
}

QString OVPDFDocument::fileNameForIndex(quint64 index)
{
    Document *document = m_version ? m_version->document() : nullptr;
    const QString displayName = document ? document->displayName() : QString();
    if (displayName.isEmpty())
        return PVDocument::fileNameForIndex(index);
    QString name = title();
    if (name.isEmpty())
        name = displayName;
    // A title is not a path: it names one file in the folder it is written to.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    // Tested after the replacements, since removing null characters can leave the name empty. "."
    // and ".." stand for folders and can't name a file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = PVLocalize(QStringLiteral("Untitled"));
    if (!name.toLower().endsWith(QLatin1String(".pdf")))
        name += QStringLiteral(".pdf");
    // The index counts from zero and the number in the name from one: "Manual.pdf" stays as it is
    // for index 0 and becomes "Manual_2.pdf" for index 1.
    if (index > 0)
        name.replace(QRegularExpression(QStringLiteral("\\.pdf"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("_%1.pdf").arg(index + 1));
    return name;
}

std::shared_ptr<PVDocumentProvider> OVPDFDocument::didCreateDocumentProvider(const std::shared_ptr<PVDocumentProvider> &provider)
{
    const std::shared_ptr<PVDocumentProvider> result = PVDocument::didCreateDocumentProvider(provider);
    Document *document = m_version ? m_version->document() : nullptr;
    // Returning here leaves the version's mark untouched, so the step is considered again when
    // another provider is made.
    if (!provider || !document || !OVDispatch::isMainThread() || !OVPreferences::sharedInstance()->shouldRemoveWatermarksFromPDF()
        || !document->isSearchable().toBool() || m_version->watermarksAlreadyRemoved())
        return result;
    PVLog(QStringLiteral("Removing watermarks from document: %1").arg(description()));
    OVError error;
    // An update appended to an encrypted or unparsable file would damage it.
    PVDocumentParser *parser = provider->canEmbedAnnotations() ? provider->documentParser() : nullptr;
    const bool removed = parser && parser->removeWatermarks(&error);
    if (!removed)
        PVLogWarning(QStringLiteral("Removing watermarks failed: %1").arg(error.text()));
    // A failure, or a file that can't take the update, stores false, so the next provider tries
    // again. The caller gets the same provider whatever the outcome.
    m_version->setWatermarksAlreadyRemoved(removed);
    if (OVManagedObjectContext *context = m_version->managedObjectContext()) {
        OVError saveError;
        if (!context->save(&saveError))
            PVLogWarning(QStringLiteral("Could not store the watermark removal: %1").arg(saveError.text()));
    }
    return result;
}
