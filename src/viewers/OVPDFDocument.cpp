#include "viewers/OVPDFDocument.h"

#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "preferences/OVPreferences.h"

OVPDFDocument::OVPDFDocument(DocumentVersion *version) : m_version(version)
{
    if (!version)
        return;
    initWithURL(version->localURL());
    setUID(version->fileHash());
    setAnnotationSaveMode(2);
    Document *document = version->document();
    DocumentVersion *current = document ? document->lastVersion() : nullptr;
    m_isOldVersion = current && current != version && version->floatVersion() < current->floatVersion();
}

OVPDFDocument::OVPDFDocument(Document *document) : OVPDFDocument(document ? document->lastVersion() : nullptr) {}

QVariantMap OVPDFDocument::renderOptions() const
{
    QVariantMap options = PVDocument::renderOptions();
    if (OVPreferences::sharedInstance()->pvColorInverted())
        options.insert(QStringLiteral("kPVInvertRendering"), true);
    return options;
}

QUrl OVPDFDocument::fileURL() const
{
    const QUrl stored = PVDocument::fileURL();
    const QString home = OVPathUtilities::applicationHomeFolderPath();
    if (!m_version || !stored.isLocalFile() || home.isEmpty() || stored.toLocalFile().startsWith(home + QLatin1Char('/')))
        return stored;
    return m_version->localURL();
}
