// The writer half of PVDocumentParser: incremental updates appended to the end of a PDF file.
#include "pdf/Model/PVDocumentParser.h"

#include "core/OVBundle.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"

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
    // Lookup and insertion happen under one guard; otherwise two threads could each create a mutex
    // for the same path and both go ahead.
    std::lock_guard guard(registryLock);
    // The absolute path is the key, so a relative and an absolute spelling of one file share a
    // lock.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = locks.value(key).lock())
        return existing;
    auto created = std::make_shared<std::mutex>();
    // The registry holds weak pointers: a mutex lives as long as some save holds it, and an
    // expired entry is replaced at the next request for that path.
    locks.insert(key, created);
    return created;
}

void pvWriterAppendBigEndian(QByteArray &out, quint64 value, int width)
{
    // The highest byte goes first. For width 4 the shifts are 24, 16, 8 and 0, so 0x1234 is
    // written as 00 00 12 34.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

QByteArray pvWriterReferences(const QList<qint64> &numbers)
{
    QByteArray out;
    for (const qint64 number : numbers)
        out += QByteArray::number(number) + " 0 R ";
    return out;
}

// The /Annots references of a page text, following an indirect array once.
QList<qint64> pvWriterReadAnnots(PVDocumentParser &parser, const QByteArray &pageText)
{
    QList<qint64> numbers;
    qsizetype annots = pageText.indexOf("/Annots");
    if (annots < 0)
        return numbers;
    QByteArray text = pageText;
    qsizetype p = annots + 7;
    while (p < text.size() && (text.at(p) == ' ' || text.at(p) == '\n' || text.at(p) == '\r' || text.at(p) == '\t'))
        ++p;
    // A digit after the key means the array is an object of its own, as in "/Annots 12 0 R". The
    // search then starts anew at the beginning of that object's text.
    if (p < text.size() && text.at(p) >= '0' && text.at(p) <= '9') {
        text = parser.objectDictionaryForNumber(quint64(PVDocumentParser::scanIntegerForKey("/Annots", pageText, 0)));
        p = 0;
    }
    const qsizetype open = text.indexOf('[', p);
    if (open < 0)
        return numbers;
    const qsizetype close = text.indexOf(']', open);
    // Simplifying turns line breaks and runs of blanks into single spaces, so each reference is
    // exactly three tokens. An empty array leaves one empty token and the loop does not run.
    const QList<QByteArray> tokens = text.mid(open + 1, close < 0 ? -1 : close - open - 1).simplified().split(' ');
    for (qsizetype i = 0; i + 2 < tokens.size(); i += 3) {
        bool numberOk = false, generationOk = false;
        const qint64 number = tokens.at(i).toLongLong(&numberOk);
        tokens.at(i + 1).toLongLong(&generationOk);
        if (!numberOk || !generationOk || tokens.at(i + 2) != "R")
            break;
        numbers.append(number);
    }
    return numbers;
}

// An annotation that is only to leave its page's /Annots.
class PVWriterRemovedAnnotation : public PVSavableAnnotation
{
public:
    explicit PVWriterRemovedAnnotation(qint64 index) : m_index(index) {}
    // Being deleted but not dirty, it takes part in the removal step of a save and is passed over
    // by the step that writes objects; its index is the one value that matters.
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
};

} // namespace

QByteArray PVDocumentParser::markerData()
{
    const QString date = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // The line starts with a percent sign, which makes it a comment in PDF, and the line feeds
    // keep it apart from whatever ended the file before.
    const QString marker = QStringLiteral("\n\n%ZAZUVEda: Trailer added by %1 (%2) %3 (%4) on %5 - %6.\n")
                               .arg(PVAppName(), OVBundle::bundleIdentifier(), OVBundle::bundleVersion(),
                                    OVBundle::shortVersionString(), date, PVVersionString());
    QByteArray bytes = marker.toLatin1();
    // Characters outside ASCII, for instance from a localised date or app name, become question
    // marks, so the marker stays one byte per character.
    for (char &c : bytes) {
        if (uchar(c) > 127)
            c = '?';
    }
    PVLogVerbose(QStringLiteral("Adding marker: %1").arg(QString::fromLatin1(bytes)));
    return bytes;
}

QByteArray PVDocumentParser::generateTrailerWithObjects(const PVObjectsToWrite &objects, qint64 startObjectNumber)
{
    const quint64 fileSize = totalFileSize();
    // Taken once and reused: the marker contains the current time, so a second call could differ
    // in length and shift each offset computed from it.
    const QByteArray marker = markerData();
    QByteArray out = marker;
    // The objects start here in the grown file: with 1000 bytes on disk and a marker of 120, the
    // base is 1120. The offsets hold only if the bytes are appended at the very end that was
    // measured here.
    const quint64 base = fileSize + quint64(marker.size());

    QByteArray trailerKeys = "/Root " + QByteArray::number(m_rootObjectNumber) + " 0 R ";
    if (m_infoObjectNumber != 0)
        trailerKeys += "/Info " + QByteArray::number(m_infoObjectNumber) + " 0 R ";
    if (m_encryptObjectNumber != 0)
        trailerKeys += "/Encrypt " + QByteArray::number(m_encryptObjectNumber) + " 0 R ";
    if (!m_documentID.isEmpty())
        trailerKeys += "/ID " + m_documentID + " ";

    // The generation written after each object's number, so a rewritten object keeps its own.
    auto generationOf = [](const QByteArray &objectBytes) {
        // For "\n12 3 obj" the tokens are 12, 3 and obj, so the result is 3. The clamp keeps the
        // value within the five digits or two bytes that the tables below give it.
        const QList<QByteArray> head = objectBytes.left(64).simplified().split(' ');
        return head.size() >= 2 ? std::clamp<qint64>(head.at(1).toLongLong(), 0, 65535) : 0;
    };

    if (!m_containsObjectStreams) {
        QByteArray table = "\nxref\n";
        quint64 offset = base;
        QByteArray body;
        for (const qint64 number : objects) {
            const QByteArray objectBytes = objects.objectForKey(number);
            // Each object gets a subsection of its own, "N 1", so the numbers need be neither
            // sorted nor consecutive. The entry line must be exactly 20 bytes: ten digits, a
            // space, five digits, then " n " and the line feed.
            table += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " "
                     + QByteArray::number(generationOf(objectBytes)).rightJustified(5, '0') + " n \n";
            body += objectBytes;
            offset += quint64(objectBytes.size());
        }
        out += body + table;
        // The start number is one above the highest number handed out, which is what /Size means.
        // The table text opens with a line feed, so the keyword xref sits at offset + 1.
        out += "\ntrailer\n<</Size " + QByteArray::number(startObjectNumber) + " " + trailerKeys + "/Prev "
               + QByteArray::number(m_prevXrefOffset) + ">>\nstartxref\n" + QByteArray::number(offset + 1) + "\n%%EOF";
        return out;
    }

    QList<qint64> numbers = objects.keyArray();
    // The rows and the /Index pairs are both built from this order and must match one to one. The
    // cross-reference stream has the highest number, so its own entry can simply go last.
    std::sort(numbers.begin(), numbers.end());
    QList<std::pair<quint64, qint64>> entries;  // offset, generation
    // The object texts built by a save open with a line feed, so the object number stands one byte
    // further on. After the loop this is the position of the cross-reference stream itself, which
    // is also preceded by a line feed.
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
        // Type 1 marks an object stored directly at an offset. With four-byte offsets and no
        // generation a row is 5 bytes, so two objects and the stream itself make a /Length of 15.
        rows += char(1);
        pvWriterAppendBigEndian(rows, entryOffset, offsetWidth);
        if (generationWidth)
            pvWriterAppendBigEndian(rows, quint64(generation), generationWidth);
    }
    QByteArray index = "[";
    for (const qint64 number : numbers)
        index += QByteArray::number(number) + " 1 ";
    // Objects 12 and 40 with start number 57 give [12 1 40 1 57 1]. The stream uses up number 57
    // itself, so /Size becomes 58.
    index += QByteArray::number(startObjectNumber) + " 1]";
    out += "\n" + QByteArray::number(startObjectNumber) + " 0 obj\n<</Type /XRef /Size " + QByteArray::number(startObjectNumber + 1)
           + " /Prev " + QByteArray::number(m_prevXrefOffset) + " " + trailerKeys + "/W [1 " + QByteArray::number(offsetWidth) + " "
           + QByteArray::number(generationWidth) + "] /Length " + QByteArray::number(rows.size()) + " /Index " + index + " >>\rstream\n"
           + rows + "\nendstream\rendobj";
    out += "\n\nstartxref\n" + QByteArray::number(offset) + "\n%%EOF";
    return out;
}

bool PVDocumentParser::saveAnnotations(const PVAnnotationsByPage &annotations, OVError *error)
{
    // The page numbers come from the document's own count and still have to be translated to pages
    // of the file, hence false.
    return saveAnnotationsOnPages(annotations, false, error);
}

bool PVDocumentParser::removeWatermarks(OVError *error)
{
    if (!parseDocument(error))
        return false;
    PVAnnotationsByPage pages;
    for (qsizetype page = 0; page < m_pageObjectNumbers.size(); ++page) {
        const QList<qint64> references = annotationObjectNumbersForPageIndex(quint64(page));
        QList<std::shared_ptr<PVSavableAnnotation>> watermarks;
        for (qsizetype index = 0; index < references.size(); ++index) {
            if (scanNameForKey("/Subtype", objectDictionaryForNumber(quint64(references.at(index)))) == "Watermark")
                watermarks << std::make_shared<PVWriterRemovedAnnotation>(index);
        }
        if (!watermarks.isEmpty())
            pages.append({quint64(page), watermarks});
    }
    if (pages.isEmpty())
        return true;
    PVLog(QStringLiteral("Removing watermarks from %1 pages").arg(pages.size()));
    // These indexes were counted directly over the file's pages, so they must not be translated
    // again.
    return saveAnnotationsOnPages(pages, true, error);
}

bool PVDocumentParser::saveAnnotationsOnPages(const PVAnnotationsByPage &annotations, bool realPageIndexes, OVError *error)
{
    // A document in memory has no path and gets a key from the parser's address, so its lock is
    // not shared with other parsers. The pointer is declared before the guard and keeps the mutex
    // alive until the guard has released it.
    const auto fileLock = pvWriterLockForPath(m_filePath.isEmpty() ? QStringLiteral("memory:%1").arg(quintptr(this)) : m_filePath);
    std::lock_guard saving(*fileLock);
    // Parsing comes after taking the lock, so an update appended by the save that held it before
    // is already part of the tables.
    if (!parseDocument(error))
        return false;
    // Set before the steps that can fail: whatever way the save ends from here on, the next parse
    // reads the file anew and does not trust tables from before the append.
    m_needsParsing = true;
    if (!openFileHandleIfNeeded(error))
        return false;

    // The next unused object number. Each body written below takes one, and what is left at the
    // end goes to the trailer, where a cross-reference stream uses it for itself.
    qint64 counter = numberForNewObject();
    PVObjectsToWrite objects;
    // Kinds that refer to pages (a link's go-to) find the page objects here.
    QVariantList pageObjects;
    pageObjects.reserve(m_pageObjectNumbers.size());
    for (const qint64 number : std::as_const(m_pageObjectNumbers))
        pageObjects << number;
    // What the annotations learn once the update is stored: clean, and their place in /Annots.
    QList<std::function<void()>> onStored;
    const auto provider = m_documentProvider.lock();
    bool failed = false;
    qsizetype refused = 0;
    for (const auto &[pageNumber, pageAnnotations] : annotations) {
        const quint64 pageIndex = provider && !realPageIndexes ? provider->translateCappedPageToRealPage(pageNumber) : pageNumber;
        if (pageIndex >= quint64(m_pageObjectNumbers.size()))
            continue;
        const qint64 pageObject = m_pageObjectNumbers.at(qsizetype(pageIndex));
        QByteArray pageText = objectDictionaryForNumber(quint64(pageObject));
        const QList<qint64> asRead = pvWriterReadAnnots(*this, pageText);
        QList<qint64> kept = asRead;

        QList<qint64> removed;
        for (const auto &annotation : pageAnnotations) {
            if (!annotation->isDeleted() || annotation->indexOnPage() < 0)
                continue;
            removed << annotation->indexOnPage();
            if (annotation->popupIndex() >= 0)
                removed << annotation->popupIndex();
        }
        // A pop-up can be listed both by its owner and as a deleted annotation of its own;
        // removing one index twice would take out a neighbour. The sorted order is also needed for
        // the range check on the last index and for the binary search further down.
        std::sort(removed.begin(), removed.end());
        removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
        if (!removed.isEmpty() && removed.last() >= kept.size()) {
            PVLogError(QStringLiteral("Inconsistent annotation data: %1").arg(QString::fromLatin1(pageText)));
        } else {
            // Going from the highest index down keeps the lower ones valid: from 5, 6, 7, 8 with
            // indexes 1 and 3 removed, first 8 goes, then 6, leaving 5, 7.
            for (auto it = removed.crbegin(); it != removed.crend(); ++it)
                kept.removeAt(qsizetype(*it));
        }

        // Annotations that stay move up by the entries removed before them.
        if (!removed.isEmpty() && removed.last() < asRead.size()) {
            for (const auto &annotation : pageAnnotations) {
                const qint64 index = annotation->indexOnPage();
                if (annotation->isDeleted() || index < 0 || annotation->isDirty())
                    continue;
                // With entries 1 and 3 removed, an annotation at index 4 has two gone before it
                // and moves to 2. Changed annotations are left out here because they get their
                // index when they are written.
                const qint64 before = std::count_if(removed.cbegin(), removed.cend(), [index](qint64 gone) { return gone < index; });
                std::weak_ptr<PVSavableAnnotation> weak = annotation;
                onStored << [weak, index, before] {
                    if (const auto strong = weak.lock())
                        strong->setIndexOnPage(index - before);
                };
            }
        }

        // Where an annotation read from the file stands in the kept references: an annotation
        // changed in place (a link moved) takes its own entry's place instead of adding a copy.
        const bool keptAsRead = removed.isEmpty() || removed.last() < asRead.size();
        auto keptPosition = [&](qint64 index) -> qint64 {
            // -1 means there is no entry to take over: the annotation is new, its index is out of
            // range, its entry was itself removed, or the page's removals were not carried out.
            if (index < 0 || index >= asRead.size() || !keptAsRead || std::binary_search(removed.cbegin(), removed.cend(), index))
                return -1;
            return index - std::count_if(removed.cbegin(), removed.cend(), [index](qint64 gone) { return gone < index; });
        };

        QList<qint64> newObjects;
        for (const auto &annotation : pageAnnotations) {
            if (!annotation->isDirty() || annotation->isDeleted())
                continue;
            // "nan" or "inf" in a dictionary makes the file unreadable for others: the annotation
            // is not written and stays changed.
            if (!annotation->hasFiniteGeometry()) {
                PVLogError(QStringLiteral("Not writing an annotation of page %1: a coordinate, width or opacity is not a number.").arg(pageNumber));
                ++refused;
                continue;
            }
            qint64 appearanceStream = 0;
            const qint64 previous = annotation->previousIndexOnPage();
            // The earlier index counts the entries as read, before removals, so it is looked up in
            // that list and not in the shortened one.
            if (annotation->hasAppearanceStream() && annotation->type() == PVSavableAnnotation::kTypeStamp && previous >= 0
                && previous < asRead.size())
                appearanceStream = scanIntegerForKey("/N", objectDictionaryForNumber(quint64(asRead.at(previous))), 0);
            QVariantMap options = m_renderOptions;
            // The annotation numbers its own objects from here on, so the bodies it returns must
            // be written in their order, one number each, as the loop below does.
            options.insert(QStringLiteral("kPVRepresentationFirstObjectNumber"), counter);
            options.insert(QStringLiteral("kPVRepresentationPageObjectNumbers"), pageObjects);
            // What the file holds for the annotation it replaces, for entries a kind copies as
            // they were (its references stay valid: the update goes into the same file).
            const qint64 source = annotation->indexOnPage() >= 0 ? annotation->indexOnPage() : previous;
            if (source >= 0 && source < asRead.size())
                options.insert(QStringLiteral("kPVRepresentationOriginalDictionary"), objectDictionaryForNumber(quint64(asRead.at(source))));
            if (appearanceStream > 0)
                options.insert(QStringLiteral("kPVRepresentationAPStreamNumber"), appearanceStream);
            const QList<QByteArray> bodies = annotation->pdfDataRepresentationsWithOptions(options);
            if (bodies.isEmpty())
                continue;
            // The first body is the annotation dictionary, so its number is what /Annots receives;
            // the further bodies are reached through it. A changed annotation keeps its place in
            // the array but points to a new object.
            const qint64 replaced = keptPosition(annotation->indexOnPage());
            if (replaced >= 0)
                kept[replaced] = counter;
            else
                newObjects << counter;
            for (const QByteArray &body : bodies) {
                // Exactly one line feed precedes the number, as the offsets for the
                // cross-reference stream expect. The checks on the body avoid a doubled line feed
                // before it and a missing one before endobj.
                QByteArray objectBytes = "\n" + QByteArray::number(counter) + " 0 obj" + (body.startsWith('\n') ? "" : "\n") + body;
                objectBytes += body.endsWith('\n') ? "endobj\n" : "\nendobj\n";
                objects.setObject(objectBytes, counter);
                ++counter;
            }
            // New annotations follow the kept ones in the array. The list already includes this
            // one, so with three kept entries the first new annotation gets index 3.
            const qint64 index = replaced >= 0 ? replaced : kept.size() + newObjects.size() - 1;
            std::weak_ptr<PVSavableAnnotation> weak = annotation;
            // Recorded now and run after the append, so a failed write leaves the annotation dirty
            // with its old index. The weak pointer lets it be destroyed in the meantime.
            onStored << [weak, index] {
                if (const auto strong = weak.lock()) {
                    strong->setDirty(false);
                    strong->setIndexOnPage(index);
                }
            };
        }

        const QByteArray annots = "/Annots [" + pvWriterReferences(kept) + pvWriterReferences(newObjects) + "]";
        const qsizetype key = pageText.indexOf("/Annots");
        if (key >= 0) {
            qsizetype end = key + 7;
            while (end < pageText.size() && pageText.at(end) != '/' && pageText.at(end) != '>')
                ++end;
            pageText.replace(key, end - key, annots);
        } else if (const qsizetype open = pageText.indexOf("<<"); open >= 0) {
            pageText.insert(open + 2, annots);
        } else {
            // Nothing has been appended at this point, so giving up here leaves the file and the
            // annotations of all pages as they were.
            PVError(kErrorPageObjectEnd, QStringLiteral("Unable to find page object end: %1").arg(QString::fromLatin1(pageText)), error);
            failed = true;
            break;
        }
        // The page is written again under its own number and generation, so existing references to
        // it stay valid and lead to the new text.
        const qint64 generation = generationForObjectNumber(quint64(pageObject));
        objects.setObject("\n" + QByteArray::number(pageObject) + " " + QByteArray::number(generation) + " obj\n" + pageText + "\nendobj\n",
                          pageObject);
    }
    if (failed) {
        closeFileHandle();
        return false;
    }

    const QByteArray bytes = generateTrailerWithObjects(objects, counter);
    // The read handle is closed after the trailer has been built, which needs the file size, and
    // before the update is written through a separate handle.
    closeFileHandle();
    if (m_shouldAppend && !m_shouldAppend(bytes)) {
        // A delegate that declines has taken over the bytes, so the annotations count as stored
        // although nothing is appended here.
        for (const auto &apply : onStored)
            apply();
        return refused == 0;
    }
    if (!appendUpdate(bytes, error))
        return false;
    for (const auto &apply : onStored)
        apply();
    // The provider reads the grown document from now on: its own copy of the data, or the file.
    if (provider) {
        if (!m_data.isNull())
            provider->setData(m_data);
        else
            provider->flushDocumentReference();
    }
    if (m_didAppend)
        m_didAppend(bytes);
    PVLog(QStringLiteral("Successfully written new trailer data of length %1 into %2.").arg(bytes.size()).arg(description()));
    // The other annotations are on disk and clean by now; false here tells the caller that some
    // remain unsaved and dirty.
    if (refused > 0) {
        PVError(kErrorInvalidAnnotation, QStringLiteral("%1 annotations were not saved: a coordinate, width or opacity is not a number.").arg(refused),
                error);
        return false;
    }
    return true;
}

bool PVDocumentParser::appendUpdate(const QByteArray &bytes, OVError *error)
{
    if (m_filePath.isEmpty()) {
        // Null means no data was given; data that is merely empty can still grow.
        if (m_data.isNull()) {
            PVError(kErrorWrite, QStringLiteral("The document has no file or data to save into."), error);
            return false;
        }
        m_data += bytes;
        return true;
    }
    QFile file(m_filePath);
    // Unbuffered, so a failed write shows at once and nothing is left to flush when cutting back.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        PVLogWarning(QStringLiteral("Could not open file for writing: %1 - %2").arg(m_filePath, file.errorString()));
        PVError(kErrorWrite, file.errorString(), error);
        return false;
    }
    // The offsets inside the update were computed from the size measured earlier, so the file must
    // still have that length. The path's lock, held by the caller, keeps other saves through this
    // code from growing it in between.
    const qint64 oldSize = file.size();
    // The update goes on in one write; a failed or short one is cut off again so the file is as
    // it was and the next save appends to the old end.
    const bool written = file.seek(oldSize) && file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        // The reason is kept before cutting back, because the resize can replace the file's error
        // text.
        const QString reason = file.errorString();
        if (!file.resize(oldSize))
            PVLogError(QStringLiteral("Could not cut %1 back to %2 bytes: %3").arg(m_filePath).arg(oldSize).arg(file.errorString()));
        PVError(kErrorWrite, QStringLiteral("Could not write the update: %1").arg(reason), error);
        return false;
    }
    return true;
}
