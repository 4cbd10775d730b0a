// Incremental updates appended to the end of the PDF file that a PVDocumentParser read.
#include "pdf/Model/PVIncrementalUpdateWriter.h"

#include "core/OVBundle.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFRevision.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// Two saves into one file would both append at the end they read; one lock per file path.
std::shared_ptr<std::mutex> pvWriterLockForPath(const QString &path)
{
    static std::mutex registryLock;
    static QHash<QString, std::weak_ptr<std::mutex>> locks;
    std::lock_guard guard(registryLock);
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = locks.value(key).lock())
        return existing;
    auto created = std::make_shared<std::mutex>();
    locks.insert(key, created);
    return created;
}

void pvWriterAppendBigEndian(QByteArray &out, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// An annotation that is only to leave its page's /Annots.
class PVWriterRemovedAnnotation : public PVSavableAnnotation
{
public:
    PVWriterRemovedAnnotation(qint64 index, const PVPDFReference &reference) : m_index(index), m_reference(reference) {}
    PVPDFReference objectReference() const override { return m_reference; }
    bool isDirty() const override { return false; }
    void setDirty(bool) override {}
    bool isDeleted() const override { return true; }
    qint64 indexOnPage() const override { return m_index; }
    void setIndexOnPage(qint64) override {}
    qint64 previousIndexOnPage() const override { return -1; }
    qint64 popupIndex() const override { return -1; }
    bool hasAppearanceStream() const override { return false; }
    quint64 type() const override { return 0; }
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &) const override { return {}; }

private:
    qint64 m_index;
    PVPDFReference m_reference;
};

} // namespace

QByteArray PVIncrementalUpdateWriter::markerData()
{
    const QString date = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const QString marker = QStringLiteral("\n\n%ZAZUVEda: Trailer added by %1 (%2) %3 (%4) on %5 - %6.\n")
                               .arg(PVAppName(), OVBundle::bundleIdentifier(), OVBundle::bundleVersion(),
                                    OVBundle::shortVersionString(), date, PVVersionString());
    QByteArray bytes = marker.toLatin1();
    for (char &c : bytes) {
        if (uchar(c) > 127)
            c = '?';
    }
    PVLogVerbose(QStringLiteral("Adding marker: %1").arg(QString::fromLatin1(bytes)));
    return bytes;
}

QByteArray PVIncrementalUpdateWriter::generateTrailerWithObjects(const PVObjectsToWrite &objects, qint64 startObjectNumber)
{
    const quint64 fileSize = m_parser.totalFileSize();
    const QByteArray marker = markerData();
    QByteArray out = marker;
    const quint64 base = fileSize + quint64(marker.size());

    QByteArray trailerKeys = "/Root " + QByteArray::number(m_parser.rootObjectNumber()) + " 0 R ";
    if (m_parser.infoObjectNumber() != 0)
        trailerKeys += "/Info " + QByteArray::number(m_parser.infoObjectNumber()) + " 0 R ";
    if (m_parser.encryptObjectNumber() != 0)
        trailerKeys += "/Encrypt " + QByteArray::number(m_parser.encryptObjectNumber()) + " 0 R ";
    if (!m_parser.documentID().isEmpty())
        trailerKeys += "/ID " + m_parser.documentID() + " ";

    // The generation written after each object's number, so a rewritten object keeps its own.
    auto generationOf = [](const QByteArray &objectBytes) {
        const QList<QByteArray> head = objectBytes.left(64).simplified().split(' ');
        return head.size() >= 2 ? std::clamp<qint64>(head.at(1).toLongLong(), 0, 65535) : 0;
    };

    if (!m_parser.containsObjectStreams()) {
        QByteArray table = "\nxref\n";
        quint64 offset = base;
        QByteArray body;
        for (const qint64 number : objects) {
            const QByteArray objectBytes = objects.objectForKey(number);
            table += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " "
                     + QByteArray::number(generationOf(objectBytes)).rightJustified(5, '0') + " n \n";
            body += objectBytes;
            offset += quint64(objectBytes.size());
        }
        out += body + table;
        out += "\ntrailer\n<</Size " + QByteArray::number(startObjectNumber) + " " + trailerKeys + "/Prev "
               + QByteArray::number(m_parser.prevXrefOffset()) + ">>\nstartxref\n" + QByteArray::number(offset + 1) + "\n%%EOF";
        return out;
    }

    QList<qint64> numbers = objects.keyArray();
    std::sort(numbers.begin(), numbers.end());
    QList<std::pair<quint64, qint64>> entries;  // offset, generation
    quint64 offset = base + 1;
    for (const qint64 number : numbers) {
        const QByteArray objectBytes = objects.objectForKey(number);
        entries.append({offset, generationOf(objectBytes)});
        out += objectBytes;
        offset += quint64(objectBytes.size());
    }
    entries.append({offset, 0});
    // Four-byte offsets end at 4 GiB; a file beyond that gets eight. A generation field is
    // written only when an object needs one.
    const int offsetWidth = offset > 0xffffffffULL ? 8 : 4;
    const bool needsGeneration = std::any_of(entries.cbegin(), entries.cend(), [](const auto &entry) { return entry.second != 0; });
    const int generationWidth = needsGeneration ? 2 : 0;
    QByteArray rows;
    for (const auto &[entryOffset, generation] : entries) {
        rows += char(1);
        pvWriterAppendBigEndian(rows, entryOffset, offsetWidth);
        if (generationWidth)
            pvWriterAppendBigEndian(rows, quint64(generation), generationWidth);
    }
    QByteArray index = "[";
    for (const qint64 number : numbers)
        index += QByteArray::number(number) + " 1 ";
    index += QByteArray::number(startObjectNumber) + " 1]";
    out += "\n" + QByteArray::number(startObjectNumber) + " 0 obj\n<</Type /XRef /Size " + QByteArray::number(startObjectNumber + 1)
           + " /Prev " + QByteArray::number(m_parser.prevXrefOffset()) + " " + trailerKeys + "/W [1 " + QByteArray::number(offsetWidth)
           + " " + QByteArray::number(generationWidth) + "] /Length " + QByteArray::number(rows.size()) + " /Index " + index + " >>\rstream\n"
           + rows + "\nendstream\rendobj";
    out += "\n\nstartxref\n" + QByteArray::number(offset) + "\n%%EOF";
    return out;
}

bool PVIncrementalUpdateWriter::removeWatermarks(OVError *error)
{
    if (!m_parser.parseDocument(error))
        return false;
    PVAnnotationsByPage pages;
    for (qsizetype page = 0; page < m_parser.pageObjectNumbers().size(); ++page) {
        const QByteArray pageText = m_parser.objectDictionaryForPageIndex(quint64(page));
        const QList<QByteArray> entries = m_parser.annotsEntryTextsForPageText(pageText).value_or(QList<QByteArray>());
        QList<std::shared_ptr<PVSavableAnnotation>> watermarks;
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const auto reference = PVPDFReferenceFromText(entries.at(index));
            const QByteArray dictionary = reference ? m_parser.objectDictionaryForNumber(quint64(reference->number)) : entries.at(index);
            if (PVDocumentParser::scanNameForKey("/Subtype", dictionary) == "Watermark")
                watermarks << std::make_shared<PVWriterRemovedAnnotation>(index, reference.value_or(PVPDFReference()));
        }
        if (!watermarks.isEmpty())
            pages.append({quint64(page), watermarks});
    }
    if (pages.isEmpty())
        return true;
    PVLog(QStringLiteral("Removing watermarks from %1 pages").arg(pages.size()));
    return saveAnnotationsOnPages(pages, true, error);
}

namespace {

// One entry of a page's /Annots as the file writes it. Entries are written back as they were
// read (a direct dictionary, a null, "7 2 R"), unless an annotation replaces them.
struct PVWriterAnnotsEntry
{
    QByteArray text;
    std::optional<PVPDFReference> reference;
};

// A page object read for rewriting: its text, where /Annots stands in it and its entries.
struct PVWriterPage
{
    QByteArray text;
    std::optional<PVPDFValueSpan> annotsSpan;  // from the key's slash to the end of its value
    qsizetype dictionaryOpen = 0;
    QList<PVWriterAnnotsEntry> entries;
};

// Reads the page and its /Annots (following an indirect array once); an empty reason on success.
QString pvWriterReadPage(PVDocumentParser &parser, qint64 pageObject, PVWriterPage &page)
{
    page.text = parser.objectDictionaryForNumber(quint64(pageObject));
    const auto keys = PVPDFDictionaryEntries(page.text, &page.dictionaryOpen);
    if (!keys)
        return QStringLiteral("the page object %1 is no readable dictionary").arg(pageObject);
    for (const PVPDFDictionaryEntry &key : *keys) {
        if (key.key != "Annots")
            continue;
        page.annotsSpan = PVPDFValueSpan{key.keyStart, key.value.end};
        QByteArray arrayText = page.text.mid(key.value.start, key.value.end - key.value.start);
        if (arrayText == "null")
            return {};
        if (const auto reference = PVPDFReferenceFromText(arrayText))
            arrayText = parser.objectDictionaryForNumber(quint64(reference->number));
        const auto items = PVPDFArrayItems(arrayText);
        if (!items)
            return QStringLiteral("the /Annots of page object %1 is no readable array").arg(pageObject);
        for (const PVPDFValueSpan &item : *items) {
            const QByteArray text = arrayText.mid(item.start, item.end - item.start);
            page.entries.append({text, PVPDFReferenceFromText(text)});
        }
    }
    return {};
}

// The position as read of an annotation's entry: by its reference when it has one (none when
// that object has left the page since), else by its position when a direct dictionary stands
// there; -1 for none.
qsizetype pvWriterFindEntry(const QList<PVWriterAnnotsEntry> &entries, const PVPDFReference &reference, qint64 position)
{
    if (!reference.isNull()) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).reference == reference)
                return i;
        }
        return -1;
    }
    if (position >= 0 && position < entries.size() && !entries.at(qsizetype(position)).reference
        && entries.at(qsizetype(position)).text.startsWith("<<"))
        return qsizetype(position);
    return -1;
}

// Keys of a rewritten annotation that a kind may leave out on purpose (a cleared text, colour or
// border, an appearance that no longer matches): they are not taken over from the dictionary it
// replaces. Everything else the kind does not write (its name, dates, pop-up, reply chain, ...)
// is.
bool pvWriterIsOwnedKey(const QByteArray &key)
{
    static const QSet<QByteArray> owned{"Type", "Subtype", "Rect", "F", "AP", "AS", "Contents", "RC", "C", "IC", "CA", "ca",
                                        "BS", "Border", "BE", "QuadPoints", "InkList", "L", "LE", "Vertices", "DA", "DS", "Q",
                                        "A", "Dest", "RD", "CL", "IT", "Name", "Open", "Parent", "Length"};
    return owned.contains(key);
}

// The new dictionary with the replaced one's other keys added before its ">>"; the new one as it
// is when either cannot be read.
QByteArray pvWriterCarryOverKeys(const QByteArray &body, const QByteArray &original)
{
    const auto written = PVPDFDictionaryEntries(body);
    const auto old = PVPDFDictionaryEntries(original);
    if (!written || !old)
        return body;
    QSet<QByteArray> present;
    for (const PVPDFDictionaryEntry &entry : *written)
        present.insert(entry.key);
    QByteArray added;
    for (const PVPDFDictionaryEntry &entry : *old) {
        if (present.contains(entry.key) || pvWriterIsOwnedKey(entry.key))
            continue;
        added += original.mid(entry.keyStart, entry.value.end - entry.keyStart) + ' ';
    }
    if (added.isEmpty())
        return body;
    qsizetype open = 0;
    PVPDFDictionaryEntries(body, &open);
    const qsizetype close = PVPDFSkipWhite(body, written->isEmpty() ? open + 2 : written->last().value.end);
    QByteArray out = body;
    out.insert(close, ' ' + added);
    return out;
}

QByteArray pvWriterObjectBytes(qint64 number, qint64 generation, const QByteArray &body)
{
    QByteArray bytes = "\n" + QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj" + (body.startsWith('\n') ? "" : "\n") + body;
    bytes += body.endsWith('\n') ? "endobj\n" : "\nendobj\n";
    return bytes;
}

} // namespace

bool PVIncrementalUpdateWriter::saveAnnotationsOnPages(const PVAnnotationsByPage &annotations, bool realPageIndexes, OVError *error)
{
    // A parser over data in memory is its own file.
    const QString &filePath = m_parser.m_filePath;
    const auto fileLock = pvWriterLockForPath(filePath.isEmpty() ? QStringLiteral("memory:%1").arg(quintptr(&m_parser)) : filePath);
    std::lock_guard saving(*fileLock);
    // Parsed again when another document grew the file since: positions and objects read before
    // that save would be stale.
    if (!m_parser.parseDocument(error))
        return false;
    m_parser.setNeedsParsing(true);
    if (!m_parser.openFileHandleIfNeeded(error))
        return false;

    qint64 counter = m_parser.numberForNewObject();
    PVObjectsToWrite objects;
    // Kinds that refer to pages (a link's go-to) find the page objects here.
    const QList<qint64> &pageObjectNumbers = m_parser.pageObjectNumbers();
    QVariantList pageObjects;
    pageObjects.reserve(pageObjectNumbers.size());
    for (const qint64 number : pageObjectNumbers)
        pageObjects << number;
    // What the annotations learn once the update is stored: clean, their object and their place
    // in /Annots.
    QList<std::function<void()>> onStored;
    const auto provider = m_parser.m_documentProvider.lock();
    qsizetype refused = 0;
    for (const auto &pageEntry : annotations) {
        // Named references, not a structured binding: lambdas below capture them (clang 14).
        const auto &pageNumber = pageEntry.first;
        const auto &pageAnnotations = pageEntry.second;
        const quint64 pageIndex = provider && !realPageIndexes ? provider->translateCappedPageToRealPage(pageNumber) : pageNumber;
        if (pageIndex >= quint64(pageObjectNumbers.size()))
            continue;
        const qint64 pageObject = pageObjectNumbers.at(qsizetype(pageIndex));
        PVWriterPage page;
        if (const QString fault = pvWriterReadPage(m_parser, pageObject, page); !fault.isEmpty()) {
            // Rewriting a page that is not understood would destroy it: nothing is saved.
            m_parser.closeFileHandle();
            PVError(PVDocumentParser::kErrorPageNotRewritable,
                    QStringLiteral("The annotations of page %1 cannot be saved: %2. The file was not changed.").arg(pageIndex + 1).arg(fault),
                    error);
            return false;
        }
        const QList<PVWriterAnnotsEntry> &asRead = page.entries;
        QSet<qsizetype> removed;
        QHash<qsizetype, QByteArray> replaced;  // position as read -> the new entry text
        QList<qint64> newObjects;
        // Each annotation's entry: a position as read, or -(1 + n) for the n-th new object.
        QList<std::pair<std::weak_ptr<PVSavableAnnotation>, qsizetype>> placed;

        // An edited copy takes over the pop-up of the annotation it replaces.
        auto replacementOf = [&](const PVSavableAnnotation &original) -> std::shared_ptr<PVSavableAnnotation> {
            for (const auto &candidate : pageAnnotations) {
                if (!candidate->isDirty() || candidate->isDeleted())
                    continue;
                if (!original.objectReference().isNull() ? candidate->previousObjectReference() == original.objectReference()
                                                         : original.indexOnPage() >= 0 && candidate->previousObjectReference().isNull()
                                                               && candidate->previousIndexOnPage() == original.indexOnPage())
                    return candidate;
            }
            return nullptr;
        };
        QHash<const PVSavableAnnotation *, PVPDFReference> popupsToReparent;

        // Deleted annotations leave /Annots (their objects stay in the file, without a free entry).
        for (const auto &annotation : pageAnnotations) {
            if (!annotation->isDeleted())
                continue;
            const qsizetype own = pvWriterFindEntry(asRead, annotation->objectReference(), annotation->indexOnPage());
            if (own >= 0)
                removed.insert(own);
            else if (annotation->objectReference().isNull() && annotation->indexOnPage() >= 0)
                PVLogError(QStringLiteral("Inconsistent annotation data: %1").arg(QString::fromLatin1(page.text)));
            const qsizetype popup = pvWriterFindEntry(asRead, annotation->popupReference(), annotation->popupIndex());
            if (popup < 0)
                continue;
            if (const auto replacement = replacementOf(*annotation); replacement && !annotation->popupReference().isNull())
                popupsToReparent.insert(replacement.get(), annotation->popupReference());
            else
                removed.insert(popup);
        }

        for (const auto &annotation : pageAnnotations) {
            const qsizetype own = annotation->isDeleted() ? -1 : pvWriterFindEntry(asRead, annotation->objectReference(), annotation->indexOnPage());
            if (!annotation->isDirty() || annotation->isDeleted()) {
                if (own >= 0)
                    placed.append({annotation, own});
                continue;
            }
            // "nan" or "inf" in a dictionary makes the file unreadable for others: the annotation
            // is not written and stays changed.
            if (!annotation->hasFiniteGeometry()) {
                PVLogError(QStringLiteral("Not writing an annotation of page %1: a coordinate, width or opacity is not a number.").arg(pageNumber));
                ++refused;
                continue;
            }
            // What the file holds for the annotation it changes or replaces.
            const PVPDFReference previousReference = annotation->previousObjectReference();
            const qsizetype previous = own >= 0 ? own : pvWriterFindEntry(asRead, previousReference, previousReference.isNull() ? annotation->previousIndexOnPage() : -1);
            QByteArray original;
            if (own >= 0 || previous >= 0) {
                const PVWriterAnnotsEntry &entry = asRead.at(own >= 0 ? own : previous);
                original = entry.reference ? m_parser.objectDictionaryForNumber(quint64(entry.reference->number)) : entry.text;
            } else if (!previousReference.isNull()) {
                original = m_parser.objectDictionaryForNumber(quint64(previousReference.number));
            }
            qint64 appearanceStream = 0;
            if (annotation->hasAppearanceStream() && annotation->type() == PVSavableAnnotation::kTypeStamp && !original.isEmpty())
                appearanceStream = PVPDFReferenceFromText(PVPDFValueTextForKey(PVPDFValueTextForKey(original, "AP"), "N")).value_or(PVPDFReference()).number;
            QVariantMap options = m_parser.renderOptions();
            options.insert(QStringLiteral("kPVRepresentationFirstObjectNumber"), counter);
            options.insert(QStringLiteral("kPVRepresentationPageObjectNumbers"), pageObjects);
            if (!original.isEmpty())
                options.insert(QStringLiteral("kPVRepresentationOriginalDictionary"), original);
            if (appearanceStream > 0)
                options.insert(QStringLiteral("kPVRepresentationAPStreamNumber"), appearanceStream);
            QList<QByteArray> bodies = annotation->pdfDataRepresentationsWithOptions(options);
            if (bodies.isEmpty())
                continue;
            const qint64 annotationObject = counter;
            bodies.first() = pvWriterCarryOverKeys(bodies.first(), original);
            if (const auto popup = popupsToReparent.constFind(annotation.get()); popup != popupsToReparent.constEnd()) {
                bodies.first() = PVPDFDictionarySettingValue(bodies.first(), "Popup", popup->text());
                const QByteArray popupText = PVPDFDictionarySettingValue(m_parser.objectDictionaryForNumber(quint64(popup->number)), "Parent",
                                                                         QByteArray::number(annotationObject) + " 0 R");
                if (!popupText.isEmpty())
                    objects.setObject(pvWriterObjectBytes(popup->number, popup->generation, popupText), popup->number);
            }
            if (own >= 0) {
                replaced.insert(own, QByteArray::number(annotationObject) + " 0 R");
                placed.append({annotation, own});
            } else {
                newObjects << annotationObject;
                placed.append({annotation, -newObjects.size()});
            }
            for (const QByteArray &body : std::as_const(bodies)) {
                objects.setObject(pvWriterObjectBytes(counter, 0, body), counter);
                ++counter;
            }
            std::weak_ptr<PVSavableAnnotation> weak = annotation;
            onStored << [weak, annotationObject] {
                if (const auto strong = weak.lock()) {
                    strong->setDirty(false);
                    strong->setObjectReference({annotationObject, 0});
                }
            };
        }

        // The new /Annots: the entries as read, less the removed, changed ones in their place,
        // then the new objects.
        QByteArray annots = "/Annots [";
        QHash<qsizetype, qint64> finalPosition;
        qint64 position = 0;
        for (qsizetype i = 0; i < asRead.size(); ++i) {
            if (removed.contains(i))
                continue;
            annots += replaced.value(i, asRead.at(i).text) + ' ';
            finalPosition.insert(i, position++);
        }
        for (qsizetype n = 0; n < newObjects.size(); ++n) {
            annots += QByteArray::number(newObjects.at(n)) + " 0 R ";
            finalPosition.insert(-(n + 1), position++);
        }
        annots += ']';
        for (const auto &placedEntry : std::as_const(placed)) {
            const std::weak_ptr<PVSavableAnnotation> weak = placedEntry.first;
            const qint64 index = finalPosition.value(placedEntry.second, -1);
            onStored << [weak, index] {
                if (const auto strong = weak.lock())
                    strong->setIndexOnPage(index);
            };
        }

        if (page.annotsSpan)
            page.text.replace(page.annotsSpan->start, page.annotsSpan->end - page.annotsSpan->start, annots);
        else
            page.text.insert(page.dictionaryOpen + 2, annots);
        const qint64 pageGeneration = m_parser.generationForObjectNumber(quint64(pageObject));
        objects.setObject("\n" + QByteArray::number(pageObject) + ' ' + QByteArray::number(pageGeneration) + " obj\n" + page.text
                              + "\nendobj\n",
                          pageObject);
    }

    const QByteArray bytes = generateTrailerWithObjects(objects, counter);
    // The update goes after the revisions it was built on, whatever an unfinished one left.
    const quint64 keptLength = m_parser.totalFileSize();
    m_parser.closeFileHandle();
    if (m_parser.m_shouldAppend && !m_parser.m_shouldAppend(bytes)) {
        for (const auto &apply : onStored)
            apply();
        return refused == 0;
    }
    if (!appendUpdate(bytes, keptLength, error))
        return false;
    for (const auto &apply : onStored)
        apply();
    // The provider reads the grown document from now on: its own copy of the data, or the file.
    if (provider) {
        if (!m_parser.m_data.isNull())
            provider->setData(m_parser.m_data);
        else
            provider->flushDocumentReference();
    }
    if (m_parser.m_didAppend)
        m_parser.m_didAppend(bytes);
    PVLog(QStringLiteral("Successfully written new trailer data of length %1 into %2.").arg(bytes.size()).arg(m_parser.description()));
    if (refused > 0) {
        PVError(PVDocumentParser::kErrorInvalidAnnotation,
                QStringLiteral("%1 annotations were not saved: a coordinate, width or opacity is not a number.").arg(refused), error);
        return false;
    }
    return true;
}

bool PVIncrementalUpdateWriter::appendUpdate(const QByteArray &bytes, quint64 keptLength, OVError *error)
{
    if (m_parser.m_filePath.isEmpty()) {
        if (m_parser.m_data.isNull()) {
            PVError(PVDocumentParser::kErrorWrite, QStringLiteral("The document has no file or data to save into."), error);
            return false;
        }
        m_parser.m_data += bytes;
        return true;
    }
    // Written beside the file and renamed over it: a process ended at any point leaves the old
    // file or the whole new one, never a file that nothing can read.
    OVError writeError;
    if (!OVPDFRevision::writeGrown(m_parser.m_filePath, qint64(keptLength), bytes, &writeError)) {
        PVLogWarning(QStringLiteral("Could not open file for writing: %1 - %2").arg(m_parser.m_filePath, writeError.description()));
        PVError(PVDocumentParser::kErrorWrite, QStringLiteral("Could not write the update: %1").arg(writeError.description()), error);
        return false;
    }
    return true;
}
