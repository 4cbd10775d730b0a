/*
 * Reads and formats document times, matches rows to local briefings and ARINC documents, puts
 * received files in place and keeps track of running fetches. Input that cannot be read gives
 * zero, an empty text or no value; writeReceivedFile alone reports errors, through its OVError
 * argument. The fetch class keeps a hash of handles beside a list of identifiers in registration
 * order, and the two must change together, because the first identifier in the list decides which
 * fetch reports progress.
 */
#include "store/documents/OVPeerStoreDocumentFiles.h"

#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "platform/foundation/OVSafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMetaObject>
#include <QSaveFile>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace OVPeerStoreDocumentFiles {

double rowTime(const QVariantMap &row, const QString &field)
{
    // The store hands whole numbers back as integers; any number counts, text and flags do not.
    const QVariant value = row.value(field);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        break;
    default:
        return 0;
    }
    const double seconds = value.toDouble();
    return std::isfinite(seconds) ? seconds : 0;
}

std::optional<double> metadataTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space by itself, so " 12" would pass the end check further down
    // unless it is refused here.
    const QChar first = text.at(0);
    if (first == QLatin1Char(' ') || first == QLatin1Char('\t') || first == QLatin1Char('\n') || first == QLatin1Char('\v')
        || first == QLatin1Char('\f') || first == QLatin1Char('\r'))
        return std::nullopt;
    // toLatin1 loses characters outside Latin-1; converting back and comparing finds such a loss
    // before the number is read.
    const QByteArray bytes = text.toLatin1();
    if (bytes.contains('\0') || QString::fromLatin1(bytes) != text)
        return std::nullopt;
    // strtod in the C locale, whatever locale the process runs in.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The number must use up the whole text: "12.5x" stops after 12.5 and is refused. strtod also
    // accepts "inf" and "nan", which the last test turns away.
    if (end != bytes.constData() + bytes.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString timeText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e'))) {
        // Whole times of this size never occur in practice; keep every digit in plain form.
        text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    }
    // This must follow the change to plain digits: adding ".0" to "1e+20" would give "1e+20.0",
    // which metadataTime refuses. 12 becomes "12.0", while 12.5 stays "12.5".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

double secondsOf(const QDateTime &date)
{
    return date.isValid() ? double(date.toMSecsSinceEpoch()) / 1000.0 : 0.0;
}

double downloadFraction(qint64 downloaded, qint64 total)
{
    // This also keeps the division below from dividing by zero.
    if (total <= 0)
        return 0;
    // With 25 of 100 bytes this gives 1 - 75/100 = 0.25. If more arrives than announced, say 120
    // of 100, the result 1.2 is clamped to 1.
    const double fraction = 1.0 - double(total - downloaded) / double(total);
    return std::clamp(fraction, 0.0, 1.0);
}

bool isPlainFileName(const QString &name)
{
    return OVSafePath::isSafeComponent(name) && !name.contains(QLatin1Char('\\'));
}

bool writeReceivedFile(const QString &folder, const QString &name, const OVPeerStoreAttachment &attachment, OVError *error)
{
    if (!isPlainFileName(name)) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("Unsafe file name"),
                                     QStringLiteral("The name %1 is not a plain file name.").arg(name.left(200))));
        return false;
    }
    const QString path = OVSafePath::childPath(folder, name, error);
    if (path.isEmpty() || !OVSafePath::isInside(folder, path) || QFileInfo(path).isDir()) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("Unsafe file name"),
                                     QStringLiteral("%1 does not lie in the briefing's folder.").arg(name.left(200))));
        return false;
    }
    // The source is opened before the target path is touched, so an unreadable attachment leaves
    // an existing file or link as it was.
    QFile source(attachment.path());
    if (!source.open(QIODevice::ReadOnly)) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("Attachment not readable"), source.errorString()));
        return false;
    }
    // A link in place of the file would be followed by the rename's target; remove it first.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("File not replaced"),
                                     QStringLiteral("%1 cannot be removed.").arg(name)));
        return false;
    }
    // QSaveFile writes to a temporary file, and the name gets the new content only at commit;
    // until then a regular file already there keeps its old content.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("File not written"), target.errorString()));
        return false;
    }
    // Copying in blocks of 256 KiB keeps a large attachment from being held in memory as a whole.
    // A read of 0 ends the loop and a negative one is an error.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0 || (read > 0 && target.write(buffer.constData(), read) != read)) {
            target.cancelWriting();
            OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("File not written"),
                                         read < 0 ? source.errorString() : target.errorString()));
            return false;
        }
        if (read == 0)
            break;
    }
    if (!target.commit()) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("File not written"), target.errorString()));
        return false;
    }
    return true;
}

QString rowText(const QVariantMap &row, const QString &field)
{
    // Nothing is converted: a field holding the number 5 gives an empty text, not "5".
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QList<ArincDocument *> arincDocumentsNamed(const Briefing *briefing, const QString &fileName)
{
    QList<ArincDocument *> named;
    ArincEFF *eff = briefing->arincEFF();
    // An empty name would otherwise match documents whose own file name is empty.
    if (!eff || fileName.isEmpty())
        return named;
    for (ArincDocument *document : eff->allArincDocuments())
        if (document->file() == fileName)
            named.append(document);
    return named;
}

Briefing *inSyncBriefingOfRow(const QVariantMap &row, OVManagedObjectContext *context)
{
    const QVariant briefingPeerStoreID = row.value(QStringLiteral("briefingPeerStoreID"));
    if (briefingPeerStoreID.typeId() != QMetaType::QString)
        return nullptr;
    Briefing *briefing = CoreDataHelper::briefingForPeerStoreID(briefingPeerStoreID.toString(), context);
    return briefing && !briefing->peerStoreOutOfSync() ? briefing : nullptr;
}

void forEachRowOfInSyncBriefing(const QList<QVariantMap> &rows, OVManagedObjectContext *context, const QString &fileNameField,
                                const std::function<void(const QVariantMap &row, Briefing *briefing, const QString &fileName)> &each)
{
    // Rows without a usable briefing are skipped silently. A row without a file name still reaches
    // the callback, with an empty text.
    for (const QVariantMap &row : rows)
        if (Briefing *briefing = inSyncBriefingOfRow(row, context))
            each(row, briefing, rowText(row, fileNameField));
}

} // namespace OVPeerStoreDocumentFiles

void OVPeerStoreDocumentFetches::registerFetch(const QString &peerStoreID, std::shared_ptr<OVPeerStoreHandle> handle)
{
    if (auto previous = m_fetches.take(peerStoreID))
        previous->cancel();
    // Registering again moves the identifier to the end: after A, B and A again the order is B, A,
    // so B now reports progress.
    m_order.removeAll(peerStoreID);
    m_fetches.insert(peerStoreID, std::move(handle));
    m_order.append(peerStoreID);
}

void OVPeerStoreDocumentFetches::remove(const QString &peerStoreID)
{
    // The queued lambda below shares ownership of the handle, which therefore outlives this call.
    // An unknown identifier changes nothing.
    auto handle = m_fetches.take(peerStoreID);
    m_order.removeAll(peerStoreID);
    // Letting go of a handle ends its fetch; do it once the event that removed it has returned.
    if (handle)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] {}, Qt::QueuedConnection);
}
