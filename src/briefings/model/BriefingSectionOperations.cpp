/*
 * Turns a briefing section into one file that can be shown: XML with a stylesheet for text types,
 * one PDF for PDF and image types. createFileInWorkingFolder picks the builder by the position of
 * the section's MIME type in a fixed table, and the same position decides the file extension. For
 * the listed text types the documents become a tree grouped by topic; the PDF builders put them in
 * file-name order. Texts are read from the folder passed in, PDFs and images from the briefing's
 * temporary folder, and the document of an unlisted type from the EFF working folder. A returned
 * path does not prove that its file exists, so a caller has to test for it.
 */
#include "briefings/model/BriefingSectionOperations.h"

#include "briefings/model/BriefingDocumentOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVDateFormatter.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincMappingSectionFile.h"
#include "model/arinc/ArincMappingTopic.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/pdf/OVPDFFileMerger.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXSLT.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The order of this table is part of the logic: positions 0 to 2 are the text types that yield XML
// files, 3 to 7 yield PDFs, and createFileInWorkingFolder switches on the bare numbers. Moving or
// inserting an entry means changing that switch, the "index <= 2" in documentFile and the "index >
// 2" in createHTMLFileInWorkingFolder as well.
const QStringList &briefingSectionMimeTypes()
{
    static const QStringList types = {
        QStringLiteral("application/xml"), QStringLiteral("text/xml"),  QStringLiteral("text/plain"),
        QStringLiteral("image/jpeg"),      QStringLiteral("application/pdf"), QStringLiteral("image/gif"),
        QStringLiteral("image/png"),       QStringLiteral("image/jpg"),
    };
    return types;
}

// Position of the mapping section's type in the table; -1 for another type.
int briefingSectionTypeIndex(const ArincMappingSection *mapping)
{
    return mapping ? int(briefingSectionMimeTypes().indexOf(mapping->type())) : -1;
}

// PDF and image sources are looked up here, and documentFilePath places the section's file here. A
// null section gives an empty text, which the lookups and path builders take as "no folder".
QString briefingSectionTemporaryFolder(const BriefingSection *section)
{
    return section ? BriefingPackage::temporaryFolderPath(section->briefing()) : QString();
}

// The file of that name in the folder, or of that name in another letter case; empty when the
// name would leave the folder or nothing is found.
QString briefingSectionLookup(const QString &folder, const QString &file)
{
    if (folder.isEmpty() || file.isEmpty())
        return {};
    const QString direct = OVSafePath::resolveUnder(folder, file);
    if (!direct.isEmpty() && QFileInfo(direct).isFile())
        return direct;
    // Only the last part of the name is used for the search in another letter case, so
    // "docs/Wx.TXT" is sought as "Wx.TXT" directly in the folder.
    const QString other = OVUtilities::findCaseInsensitiveFileForFile(QFileInfo(file).fileName(), folder);
    if (other.isEmpty())
        return {};
    // The name found on disk goes through OVSafePath as well, so both ways of finding a file keep
    // to the folder.
    const QString found = OVSafePath::childPath(folder, other);
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

bool briefingSectionWriteFile(const QString &path, const QByteArray &data)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. If opening, writing or
    // committing fails, the chain stops, the temporary file is dropped and an older file at the
    // path keeps its contents.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// Characters XML 1.0 cannot carry; a document's text must not make the section file unreadable.
QString briefingSectionXMLText(QString text)
{
    // The form feed must be replaced before the removal below, which would otherwise drop it and
    // join two pages of text: "A\fB" becomes "A", a line feed and "B", whereas another control
    // character between them just disappears.
    text.replace(QChar(u'\f'), QChar(u'\n'));
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != 0x09 && u != 0x0a && u != 0x0d) || u == 0xfffe || u == 0xffff;
    });
    return text;
}

// The file as text: a byte-order mark names its encoding, otherwise UTF-8 when it is valid UTF-8,
// otherwise Latin-1.
QString briefingSectionReadText(const QString &path, QString *errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = file.errorString();
        // An empty result has two meanings that the caller tells apart by errorText: it is set
        // when the file could not be opened, and left alone when the file was simply empty.
        return {};
    }
    const QByteArray data = file.readAll();
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(data);
    }
    // The Stateless flag makes a sequence cut off at the end of the data count as an error instead
    // of being kept for a next call. A text ending in the single byte E9 therefore fails as UTF-8
    // and is read as Latin-1, giving "é".
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(data);
}

// Builds Orvanta with the children MappingSection and Topics; below Topics come Topic,
// BriefingDocument, and in that FavoriteAnchors and Document. With withText the contents of each
// document's file are added as a Text element under Document; without it no file is read and the
// folder is not used. A document that matches several topics appears under each of them.
OVXMLElement briefingSectionTree(const QList<BriefingDocument *> &documents, ArincMappingSection *mapping,
                                 const QString &folder, bool withText)
{
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("Orvanta"));
    OVXMLElement mappingElement = root.addChildElementWithName(QStringLiteral("MappingSection"));
    mappingElement.setAttribute(QStringLiteral("id"), mapping->sectionID().isValid() ? mapping->sectionID().toString() : QString());
    mappingElement.setAttribute(QStringLiteral("name"), mapping->name());
    mappingElement.setAttribute(QStringLiteral("ovViewer"), mapping->ovViewer());
    OVXMLElement topicsElement = root.addChildElementWithName(QStringLiteral("Topics"));

    QStringList names;
    QMap<QString, QList<BriefingDocument *>> byTopic;
    BriefingSectionOperations::topicNames(&names, &byTopic, documents, mapping);
    for (const QString &name : names) {
        OVXMLElement topic = topicsElement.addChildElementWithName(QStringLiteral("Topic"));
        topic.setAttribute(QStringLiteral("name"), name);
        for (BriefingDocument *document : byTopic.value(name)) {
            // Not null here, because topicNames leaves out documents without an ArincDocument.
            const ArincDocument *arinc = document->arincDocument();
            QString text;
            if (withText) {
                const QString path = briefingSectionLookup(folder, arinc->file());
                // Without a file there is no text to show, so the document is left out. The Topic
                // element has already been added and stays, even if it ends up without children.
                if (path.isEmpty())
                    continue;
                static const QStringList textTypes = {QStringLiteral("application/xml"), QStringLiteral("text/xml"),
                                                      QStringLiteral("text/plain")};
                // The document's own type counts here, not the section's: a PDF filed in a text
                // section gets this message as its text instead of its raw bytes.
                if (!textTypes.contains(arinc->type())) {
                    text = QStringLiteral("Error occured while reading file %1. Wrong mime type, %2 instead of %3")
                               .arg(arinc->title(), arinc->type(), mapping->type());
                } else {
                    QString reason;
                    text = briefingSectionReadText(path, &reason);
                    // The reader sees why a text is absent: the reason from opening the file or,
                    // when it opened but held nothing, "empty file".
                    if (text.isEmpty())
                        text = QStringLiteral("Error occured while reading file %1. Error: %2")
                                   .arg(arinc->title(), reason.isEmpty() ? QStringLiteral("empty file") : reason);
                }
                // Done after the messages are built, so titles and system error texts placed in
                // them are filtered too.
                text = briefingSectionXMLText(text);
            }
            OVXMLElement element = BriefingDocumentOperations::xmlElementWithName(document, QStringLiteral("BriefingDocument"));
            OVXMLElement anchors = OVXMLElement::elementWithName(QStringLiteral("FavoriteAnchors"));
            for (BriefingDocumentFavorite *favorite : BriefingDocumentOperations::favoriteAnchors(document))
                anchors.addChild(favorite->xmlElement());
            element.addChild(anchors);
            OVXMLElement documentElement = arinc->xmlElementWithName(QStringLiteral("Document"));
            if (withText)
                documentElement.addChild(OVXMLElement::elementWithName(QStringLiteral("Text"), text));
            element.addChild(documentElement);
            topic.addChild(element);
        }
    }
    return root;
}

// The stylesheet of the mapping section inside the folder; empty when it has none or its name
// would leave the folder.
QString briefingSectionStyleSheetPath(const ArincMappingSection *mapping, const QString &folder)
{
    // Only the name is checked here, not whether the file exists; callers that need the file test
    // for it themselves.
    const ArincMappingSectionFile *xsl = mapping ? mapping->xslFile() : nullptr;
    if (!xsl || xsl->name().isEmpty() || folder.isEmpty())
        return {};
    return OVSafePath::resolveUnder(folder, xsl->name());
}

// A stylesheet that is not on disk is passed over silently, and a failed preparation is only
// logged. Neither stops the caller from writing or returning the section file.
void briefingSectionPrepareStyleSheet(const QString &styleSheetPath)
{
    // The section's pages carry the theme in force when they are prepared.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    const QString themeName = themes && themes->currentTheme() ? themes->currentTheme()->name() : QString();
    OVError error;
    if (QFileInfo(styleSheetPath).isFile()
        && !ArincMappingSection::injectOrvantaIncludesIntoXSLFileURL(QUrl::fromLocalFile(styleSheetPath), themeName, &error))
        OVLog::error(QStringLiteral("Could not prepare the section stylesheet %1: %2").arg(styleSheetPath, error.text()));
}

} // namespace

// Creates one BriefingDocument per ArincDocument and leaves out those that could not be inserted;
// null means the section itself could not be created. The section's briefing is not set here, yet
// the folders used by the other methods are derived from it.
BriefingSection *BriefingSectionOperations::insertNewObjectWithMappingSection(ArincMappingSection *mappingSection,
                                                                              const QList<ArincDocument *> &arincDocuments,
                                                                              OVManagedObjectContext *context)
{
    BriefingSection *section = BriefingSection::insertNewObjectInContext(context);
    if (!section)
        return nullptr;
    section->setMappingSection(mappingSection);
    QList<BriefingDocument *> documents;
    for (ArincDocument *arinc : arincDocuments) {
        if (BriefingDocument *document = BriefingDocumentOperations::insertNewObjectWithArincDocument(arinc, context))
            documents.append(document);
    }
    section->setDocuments(documents);
    return section;
}

// Empty for a type outside the table. Otherwise the mapping's file name gets its extension by
// type: "Charts" with image/png (position 6) becomes "Charts.pdf", since images are gathered into
// one PDF.
QString BriefingSectionOperations::documentFile(const BriefingSection *section)
{
    const ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    const int index = briefingSectionTypeIndex(mapping);
    if (index < 0)
        return {};
    return mapping->filename() + (index <= 2 ? QStringLiteral(".xml") : QStringLiteral(".pdf"));
}

// Unlike documentFile, this also names sections whose type is not in the table, as
// createTemplateFile writes a file for them. Without a file name the section ID stands in, so ID
// 12 gives "Section_12.xml".
QString BriefingSectionOperations::sectionFileName(const BriefingSection *section)
{
    const ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    if (!mapping)
        return {};
    if (briefingSectionTypeIndex(mapping) >= 0)
        return documentFile(section);
    const QString base = mapping->filename().isEmpty()
                             ? QStringLiteral("Section_%1").arg(mapping->sectionID().toString())
                             : mapping->filename();
    return base + QStringLiteral(".xml");
}

// A null section gives a default detail, and a section without a mapping leaves type, viewer and
// topic empty. The folder given is the EFF working folder, not the temporary folder that
// documentFilePath points into.
BriefingDetail BriefingSectionOperations::briefingDetail(const BriefingSection *section)
{
    BriefingDetail detail;
    if (!section)
        return detail;
    const ArincMappingSection *mapping = section->mappingSection();
    detail.documentTitle = BriefingDetail::forBriefing(section->briefing()).documentTitle;
    detail.briefingFolder = BriefingPackage::effWorkingFolderPath(section->briefing());
    detail.documentFile = documentFile(section);
    detail.documentType = mapping ? mapping->type() : QString();
    detail.viewerType = mapping ? mapping->ovViewer() : QString();
    detail.topicName = mapping ? mapping->name() : QString();
    return detail;
}

// The result is empty when the section has no mapping or no path can be formed within the folder.
// Otherwise it is the place where the file belongs, even if the builder failed or had nothing to
// write; createHTMLFileInWorkingFolder therefore checks the file before using it.
QString BriefingSectionOperations::createFileInWorkingFolder(BriefingSection *section, const QString &folder)
{
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    const QString fileName = sectionFileName(section);
    const QString target = fileName.isEmpty() || folder.isEmpty() ? QString() : OVSafePath::childPath(folder, fileName);
    if (target.isEmpty())
        return {};
    QDir().mkpath(folder);
    // The case numbers are positions in briefingSectionMimeTypes: 0 is application/xml, which gets
    // a tree without texts, 1 and 2 are the types whose text is embedded, 4 is PDF and the rest
    // are images. A type not in the table (-1) reaches the template.
    switch (briefingSectionTypeIndex(mapping)) {
    case 0:
        return createXMLFileFromXmlDocuments(fileName, folder, documentsSorted(section), mapping);
    case 1:
    case 2:
        return createXMLFileFromDocuments(fileName, folder, documentsSorted(section), mapping);
    case 4:
        return createPDFFile(section, target);
    case 3:
    case 5:
    case 6:
    case 7:
        return createPDFImagesFile(section, target);
    default:
        return createTemplateFile(section, fileName, folder);
    }
}

// Matches the path from createFileInWorkingFolder only when that was called with the briefing's
// temporary folder.
QString BriefingSectionOperations::documentFilePath(const BriefingSection *section)
{
    const QString folder = briefingSectionTemporaryFolder(section);
    const QString file = sectionFileName(section);
    return folder.isEmpty() || file.isEmpty() ? QString() : OVSafePath::childPath(folder, file);
}

QString BriefingSectionOperations::documentXslFilePath(const BriefingSection *section)
{
    return briefingSectionStyleSheetPath(section ? section->mappingSection() : nullptr, briefingSectionTemporaryFolder(section));
}

// Sets the page order of the PDFs. The comparison is by character code, so "B.pdf" comes before
// "a.pdf" and "10.pdf" before "9.pdf"; a document without an ArincDocument counts as an empty name
// and comes first.
QList<BriefingDocument *> BriefingSectionOperations::documentsSorted(const BriefingSection *section)
{
    QList<BriefingDocument *> documents = section ? section->documents() : QList<BriefingDocument *>();
    std::stable_sort(documents.begin(), documents.end(), [](BriefingDocument *a, BriefingDocument *b) {
        const QString x = a->arincDocument() ? a->arincDocument()->file() : QString();
        const QString y = b->arincDocument() ? b->arincDocument()->file() : QString();
        return QString::compare(x, y, Qt::CaseSensitive) < 0;
    });
    return documents;
}

QString BriefingSectionOperations::filePathForBriefingDocument(const BriefingSection *section, const BriefingDocument *document)
{
    const ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    return arinc ? briefingSectionLookup(briefingSectionTemporaryFolder(section), arinc->file()) : QString();
}

// A file already at the path is returned as it is, even if the documents have changed since; to
// have it built again it must be removed first. The XML builders have no such check and write anew
// on each call.
QString BriefingSectionOperations::createPDFFile(BriefingSection *section, const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    return createPDFFileFromPDFDocuments(section, path, documentsSorted(section));
}

// Keeps an existing file in the same way as createPDFFile, so the images are decoded and drawn
// only when there is no file yet.
QString BriefingSectionOperations::createPDFImagesFile(BriefingSection *section, const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    return createPDFFileFromImageDocuments(section, path, documentsSorted(section));
}

QString BriefingSectionOperations::createPDFFileFromPDFDocuments(BriefingSection *section, const QString &path,
                                                                 const QList<BriefingDocument *> &documents)
{
    // A single document needs no merging: its file is copied unchanged, and only if nothing is at
    // the path yet. If its source is not found, the path is returned with no file behind it.
    if (documents.size() == 1) {
        const QString source = filePathForBriefingDocument(section, documents.first());
        if (!source.isEmpty() && !QFileInfo::exists(path))
            OVUtilities::copyFile(source, path, false);
        return path;
    }
    // Pages are copied with their content streams, fonts and rotation, so their text stays text.
    QStringList sources;
    for (BriefingDocument *document : documents) {
        const QString source = filePathForBriefingDocument(section, document);
        if (!source.isEmpty())
            sources.append(source);
    }
    QStringList skipped;
    OVError error;
    const bool written = OVPDFFileMerger::mergeFiles(sources, path, &skipped, &error);
    // One unusable PDF does not fail the section: the merger reports what it left out, and the
    // reasons go to the log.
    for (const QString &reason : skipped)
        OVLog::error(QStringLiteral("Skipped a PDF of a briefing section: %1").arg(reason));
    if (!written)
        OVLog::error(QStringLiteral("Could not write the section PDF %1: %2").arg(path, error.text()));
    return path;
}

QString BriefingSectionOperations::createPDFFileFromImageDocuments(BriefingSection *section, const QString &path,
                                                                   const QList<BriefingDocument *> &documents)
{
    // The pages are drawn into a neighbouring ".part" file that is renamed at the end, so a
    // half-drawn PDF never stands under the final name, where createPDFImagesFile would take it
    // for finished and keep it.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        // The braces around this block matter: the writer must be destroyed, and its file closed,
        // before the partial file is checked and renamed below.
        QPdfWriter writer(partial);
        writer.setResolution(72); // one unit is one point
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QFont regular;
        regular.setPointSizeF(14);
        QFont bold = regular;
        bold.setBold(true);
        QPainter painter;
        int pageNumber = 0;
        for (BriefingDocument *document : documents) {
            ++pageNumber;
            const ArincDocument *arinc = document->arincDocument();
            const QString source = filePathForBriefingDocument(section, document);
            QImage image;
            if (!source.isEmpty()) {
                QImageReader reader(source);
                // Applies the orientation stored in the image, so the width and height read below
                // are those of the upright picture and the page gets the right shape.
                reader.setAutoTransform(true);
                image = reader.read();
            }
            const qreal w = image.isNull() ? 0 : image.width();
            const qreal h = image.isNull() ? 0 : image.height();
            // The size must be set before the page is begun, as QPdfWriter applies it to the next
            // page only. One pixel takes one point: a 600 x 400 image asks for a page of 620 x
            // 440, with 30 points above it for the header and 10 on the other sides. A document
            // without a readable image still gets a 20 x 40 page, so the page numbers keep in step
            // with the documents.
            writer.setPageSize(QPageSize(QSizeF(w + 20, h + 40), QPageSize::Point));
            // Beginning the painter opens the first page by itself; newPage there would put an
            // empty page in front.
            if (painter.isActive())
                writer.newPage();
            else if (!painter.begin(&writer))
                break;
            painter.setPen(Qt::black);

            const QString title = arinc ? arinc->title() : QString();
            painter.setFont(bold);
            const qreal lineHeight = QFontMetricsF(bold, &writer).height();
            painter.drawText(QRectF(10, 10, w / 2, lineHeight), Qt::AlignLeft | Qt::TextWordWrap, title);

            painter.setFont(regular);
            const QFontMetricsF metrics(regular, &writer);
            const QString pageText = image.isNull() ? QString() : QStringLiteral("Page: %1").arg(pageNumber);
            // This drawText takes the baseline, so the ascent is added to put the top of the text
            // 10 points down. The text is centred on the middle of the page, which is x = 310 for
            // a 600 pixel image.
            painter.drawText(QPointF(w / 2 + 10 - metrics.horizontalAdvance(pageText) / 2, 10 + metrics.ascent()), pageText);
            const QDateTime updated = arinc ? arinc->updateDateTime() : QDateTime();
            const QString updatedText = QStringLiteral("Updated: %1")
                                            .arg(updated.isValid() ? OVDateFormatter::utcDateTimeFormatter().format(updated) : QString());
            // Right-aligned with the image's right edge at w + 10, which is x = 610 for a 600
            // pixel image.
            painter.drawText(QPointF(w + 10 - metrics.horizontalAdvance(updatedText), 10 + metrics.ascent()), updatedText);
            if (!image.isNull())
                painter.drawImage(QPointF(10, 30), image);
        }
        if (painter.isActive())
            painter.end();
        else {
            // No document: a file without pages is still a file the viewer can open.
            if (painter.begin(&writer))
                painter.end();
        }
    }
    // Checked before the old file is touched, so a failure to write leaves a file already at the
    // path in place.
    if (!QFileInfo(partial).isFile()) {
        OVLog::error(QStringLiteral("Could not write the section PDF %1").arg(path));
        return path;
    }
    // QFile::rename does not overwrite, so the old file has to go first. If the rename fails, the
    // partial file is removed rather than left behind.
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        QFile::remove(partial);
    return path;
}

// Assigns the documents to the mapping's topics, in the mapping's order. The topic's name serves
// as the mask that a document's own topic must match, so one document may fall under several
// topics, and one without a topic under none. Results are added to what the two containers already
// hold, so callers pass them empty; with a null argument nothing is changed.
void BriefingSectionOperations::topicNames(QStringList *names, QMap<QString, QList<BriefingDocument *>> *topicDocuments,
                                           const QList<BriefingDocument *> &documents, const ArincMappingSection *mapping)
{
    if (!names || !topicDocuments || !mapping)
        return;
    QList<BriefingDocument *> byTitle;
    for (BriefingDocument *document : documents) {
        if (document && document->arincDocument())
            byTitle.append(document);
    }
    // The sort is stable, so documents with equal titles keep the order they came in, which is by
    // file name when the list comes from documentsSorted.
    std::stable_sort(byTitle.begin(), byTitle.end(), [](BriefingDocument *a, BriefingDocument *b) {
        return QString::compare(a->arincDocument()->title(), b->arincDocument()->title(), Qt::CaseSensitive) < 0;
    });
    for (const ArincMappingTopic *topic : mapping->topics()) {
        QList<BriefingDocument *> matching;
        for (BriefingDocument *document : byTitle) {
            const ArincTopic *documentTopic = document->arincDocument()->topic();
            if (documentTopic && documentTopic->matchesTopicMask(topic->name()))
                matching.append(document);
        }
        // A topic without documents is not listed, so it gets no Topic element in the section
        // file.
        if (matching.isEmpty())
            continue;
        names->append(topic->name());
        (*topicDocuments)[topic->name()] += matching;
    }
}

// For text sections: the contents of the documents are embedded, so their files must already lie
// in the same folder the section file is written to.
QString BriefingSectionOperations::createXMLFileFromDocuments(const QString &fileName, const QString &folder,
                                                              const QList<BriefingDocument *> &documents,
                                                              ArincMappingSection *mapping)
{
    if (!mapping)
        return {};
    return createEnrichtedXmlFile(fileName, folder, mapping, briefingSectionTree(documents, mapping, folder, true));
}

// For application/xml sections: the tree only describes the documents and carries no contents, so
// this also works when their files are not in the folder.
QString BriefingSectionOperations::createXMLFileFromXmlDocuments(const QString &fileName, const QString &folder,
                                                                 const QList<BriefingDocument *> &documents,
                                                                 ArincMappingSection *mapping)
{
    if (!mapping)
        return {};
    return createEnrichtedXmlFile(fileName, folder, mapping, briefingSectionTree(documents, mapping, folder, false));
}

QString BriefingSectionOperations::createEnrichtedXmlFile(const QString &fileName, const QString &folder,
                                                          ArincMappingSection *mapping, const OVXMLElement &root)
{
    const QString path = OVSafePath::childPath(folder, fileName);
    if (path.isEmpty())
        return {};
    const QString styleSheet = briefingSectionStyleSheetPath(mapping, folder);
    // A section without a usable stylesheet name gets no file; the caller receives only the path.
    if (styleSheet.isEmpty())
        return path;
    briefingSectionPrepareStyleSheet(styleSheet);
    OVXMLDocument document = OVXMLDocument::xmlDocumentWithRootElement(root);
    // The reference is the stylesheet's name as given, relative to the XML file, so both have to
    // stay in the same folder tree for it to resolve.
    document.setXsltHref(mapping->xslFile()->name(), QStringLiteral("text/xsl"));
    if (!briefingSectionWriteFile(path, document.XMLData()))
        OVLog::error(QStringLiteral("Could not write the section file %1").arg(path));
    return path;
}

// For types outside the table: the section's first document found in the EFF folder becomes the
// section file itself, with the mapping's stylesheet attached, and further documents are not used.
// They are tried in the section's own order, not sorted. If none is found or it cannot be read as
// XML, nothing is written and only the path is returned.
QString BriefingSectionOperations::createTemplateFile(BriefingSection *section, const QString &fileName, const QString &folder)
{
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    const QString target = OVSafePath::childPath(folder, fileName);
    if (!mapping || target.isEmpty())
        return target;
    const QString effFolder = BriefingPackage::effWorkingFolderPath(section->briefing());
    QString source;
    for (BriefingDocument *document : section->documents()) {
        if (document->arincDocument())
            source = briefingSectionLookup(effFolder, document->arincDocument()->file());
        if (!source.isEmpty())
            break;
    }
    OVXMLDocument document = source.isEmpty() ? OVXMLDocument() : OVXMLDocument::xmlDocumentWithContentsOfFile(source);
    if (document.isNull())
        return target;
    const ArincMappingSectionFile *xsl = mapping->xslFile();
    if (xsl)
        document.setXsltHref(xsl->name(), QStringLiteral("text/xsl"));
    briefingSectionWriteFile(target, document.XMLData());
    // The stylesheet is looked for in the target folder, although the document came from the EFF
    // folder.
    const QString styleSheet = briefingSectionStyleSheetPath(mapping, folder);
    if (!styleSheet.isEmpty())
        briefingSectionPrepareStyleSheet(styleSheet);
    return target;
}

// Runs in a fixed order: the stylesheet must be there, then the section file is written, and only
// then are the two transformed. The HTML lies beside the XML under its full name, so
// "Section_12.xml" gives "Section_12.xml.html". Any failure gives an empty text, with the error
// set here or by the transformation.
QString BriefingSectionOperations::createHTMLFileInWorkingFolder(BriefingSection *section, const QString &folder, OVError *error)
{
    const auto fail = [&](const QString &text) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("The section cannot be shown"), text));
        return QString();
    };
    ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    const int index = briefingSectionTypeIndex(mapping);
    // The mapping is tested separately because a missing one also yields -1, which is a valid case
    // here: unlisted types are served by the template file. Only the PDF and image positions, 3
    // and up, are refused.
    if (!mapping || (index > 2))
        return fail(QStringLiteral("The section has no XML file."));
    const QString styleSheet = briefingSectionStyleSheetPath(mapping, folder);
    if (styleSheet.isEmpty() || !QFileInfo(styleSheet).isFile())
        return fail(QStringLiteral("The section has no stylesheet."));
    const QString xml = createFileInWorkingFolder(section, folder);
    if (xml.isEmpty() || !QFileInfo(xml).isFile())
        return fail(QStringLiteral("The section file could not be written."));
    OVXSLT job(xml, styleSheet, xml + QStringLiteral(".html"));
    if (!job.transform(error))
        return {};
    return job.targetPath();
}

// Invalid dates are skipped, so one undated document does not hide the others: 10:00, none and
// 08:30 give 08:30. The result is invalid when no document has a date.
QDateTime BriefingSectionOperations::minUpdateDateTime(const BriefingSection *section)
{
    QDateTime result;
    for (const BriefingDocument *document : section ? section->documents() : QList<BriefingDocument *>()) {
        const QDateTime date = document->arincDocument() ? document->arincDocument()->updateDateTime() : QDateTime();
        if (date.isValid() && (!result.isValid() || date < result))
            result = date;
    }
    return result;
}

// Takes the latest of the original dates, not of the update dates that minUpdateDateTime reads;
// undated documents are skipped in the same way.
QDateTime BriefingSectionOperations::maxOriginalDateTime(const BriefingSection *section)
{
    QDateTime result;
    for (const BriefingDocument *document : section ? section->documents() : QList<BriefingDocument *>()) {
        const QDateTime date = document->arincDocument() ? document->arincDocument()->originalDateTime() : QDateTime();
        if (date.isValid() && (!result.isValid() || date > result))
            result = date;
    }
    return result;
}

// Must run while the section still has its briefing and mapping, as the path is derived from both;
// without them nothing is removed. Only the section's own file in the temporary folder goes, while
// its source documents and stylesheet stay.
void BriefingSectionOperations::prepareForDeletion(BriefingSection *section)
{
    const QString path = documentFilePath(section);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}
