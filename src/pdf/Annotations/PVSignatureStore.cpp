/*
 * Holds a list of ink annotations in memory and mirrors it as one archive in a keychain item. The
 * calls that read or change the list take m_lock and then work through loadedSignatures() and
 * storeSignatures(), which touch m_signatures without locking, so their caller must already hold
 * the lock. Adding, removing and moving edit a copy of the loaded list and hand it back whole.
 * Archiving and unarchiving are all or nothing: one bad entry fails the list.
 */
#include "pdf/Annotations/PVSignatureStore.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVKeychain.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVPropertyList.h"

const QString PVSignatureStore::kService = QStringLiteral("Signatures");
const QString PVSignatureStore::kAccount = QStringLiteral("ZAZUVEda");

PVSignatureStore *PVSignatureStore::sharedSignatureStore()
{
    // A function-local static is built on the first call, and C++ guarantees a single construction
    // even when several threads arrive together.
    static PVSignatureStore store;
    return &store;
}

QByteArray PVSignatureStore::archiveSignatures(const QList<PVInkAnnotationRef> &signatures, OVError *error)
{
    QVariantList archives;
    for (const PVInkAnnotationRef &signature : signatures) {
        // A null entry yields an empty archive, which fails the whole call just as an entry that
        // cannot be archived does.
        const QByteArray archive = signature ? signature->archivedData(error) : QByteArray();
        if (archive.isEmpty())
            return {};
        archives << archive;
    }
    return OVPropertyList::write(archives, OVPropertyList::Format::Binary, error);
}

std::optional<QList<PVInkAnnotationRef>> PVSignatureStore::unarchiveSignatures(const QByteArray &data, OVError *error)
{
    // Decoding below asks for a class by name, so the annotation classes are registered first.
    PVRegisterAnnotationClasses();
    const std::optional<QVariant> root = OVPropertyList::read(data, error);
    if (!root || root->typeId() != QMetaType::QVariantList) {
        // Without a root the read itself failed; this error covers data that parsed into something
        // other than a list.
        if (root)
            OVError::fail(error, OVError(OVError::appDomain(), 0, QStringLiteral("The signatures are no list.")));
        return std::nullopt;
    }
    QList<PVInkAnnotationRef> signatures;
    for (const QVariant &entry : root->toList()) {
        std::unique_ptr<PVModel> model =
            entry.typeId() == QMetaType::QByteArray ? PVModel::modelWithArchivedData(entry.toByteArray(), QStringLiteral("PVInkAnnotation"), error)
                                                    : nullptr;
        auto *ink = dynamic_cast<PVInkAnnotation *>(model.get());
        if (!ink) {
            OVError::fail(error, OVError(OVError::appDomain(), 0, QStringLiteral("A signature is no ink annotation.")));
            return std::nullopt;
        }
        // Ownership moves to the shared pointer only after the cast has succeeded; until then
        // model frees the object on the early return.
        model.release();
        signatures << PVInkAnnotationRef(ink);
    }
    return signatures;
}

std::optional<QList<PVInkAnnotationRef>> PVSignatureStore::loadedSignatures()
{
    // An empty list counts as loaded; only nullopt sends the call on to the keychain.
    if (m_signatures)
        return m_signatures;
    OVError error;
    const std::optional<QByteArray> data = PVKeychain::passwordDataForService(kService, kAccount, &error);
    if (!data)
        return std::nullopt;
    if (!error.domain().isEmpty()) {
        PVLogWarning(QStringLiteral("Failed to load signatures: %1").arg(error.description()));
        return std::nullopt;
    }
    OVError decoding;
    m_signatures = unarchiveSignatures(*data, &decoding);
    if (!m_signatures)
        PVLogWarning(QStringLiteral("Failed to unpack signatures: %1").arg(decoding.description()));
    return m_signatures;
}

std::optional<QList<PVInkAnnotationRef>> PVSignatureStore::signatures()
{
    std::lock_guard guard(m_lock);
    return loadedSignatures();
}

void PVSignatureStore::storeSignatures(const std::optional<QList<PVInkAnnotationRef>> &signatures)
{
    // Memory takes the new list before the keychain is tried, so later calls see the change even
    // if archiving or writing fails.
    m_signatures = signatures;
    if (!signatures)
        return;
    OVError error;
    const QByteArray archive = archiveSignatures(*signatures, &error);
    // A list that cannot be archived leaves the stored one as it was: deleting it would lose every
    // signature for the failure of one.
    if (archive.isEmpty()) {
        PVLogWarning(QStringLiteral("Archived to save signatures failed: %1").arg(error.description()));
        return;
    }
    PVKeychain::setAccessibilityType(QString::fromLatin1(PVKeychain::kAccessibleWhenUnlocked));
    if (!PVKeychain::setPasswordData(archive, kService, kAccount, &error))
        PVLogWarning(QStringLiteral("Failed to save signatures: %1").arg(error.description()));
}

void PVSignatureStore::setSignatures(const std::optional<QList<PVInkAnnotationRef>> &signatures)
{
    std::lock_guard guard(m_lock);
    storeSignatures(signatures);
}

void PVSignatureStore::addSignature(const PVInkAnnotation &signature)
{
    std::lock_guard guard(m_lock);
    // This is a copy, so m_signatures changes only when storeSignatures() assigns it.
    QList<PVInkAnnotationRef> list = loadedSignatures().value_or(QList<PVInkAnnotationRef>());
    list << std::static_pointer_cast<PVInkAnnotation>(signature.copyAnnotation());
    storeSignatures(list);
}

bool PVSignatureStore::removeSignature(const PVInkAnnotation &signature)
{
    std::lock_guard guard(m_lock);
    std::optional<QList<PVInkAnnotationRef>> list = loadedSignatures();
    if (!list)
        return false;
    // No match gives cend(), whose distance from cbegin() is size(), hence the range test below.
    // Only the first match goes; a duplicate further on stays.
    const qsizetype at = std::find_if(list->cbegin(), list->cend(),
                                      [&](const PVInkAnnotationRef &stored) { return stored && stored->isEqualToAnnotation(signature) && stored->lines() == signature.lines(); })
                         - list->cbegin();
    if (at >= list->size())
        return false;
    list->removeAt(at);
    storeSignatures(list);
    return true;
}

void PVSignatureStore::moveSignature(qsizetype from, qsizetype to)
{
    std::lock_guard guard(m_lock);
    std::optional<QList<PVInkAnnotationRef>> list = loadedSignatures();
    // Both indexes are rows of the present list, and to is where the row ends up: with A, B, C, D
    // a move from 0 to 2 gives B, C, A, D. Equal indexes return before a needless write.
    if (!list || from < 0 || to < 0 || from >= list->size() || to >= list->size() || from == to)
        return;
    list->move(from, to);
    storeSignatures(list);
}
