#pragma once

#include "pdf/Annotations/PVInkAnnotation.h"

#include <QList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

using PVInkAnnotationRef = std::shared_ptr<PVInkAnnotation>;

// The crew member's saved signatures: ink annotations kept as one archive in the secret store
// (service "Signatures", account "ZAZUVEda", readable while the device is unlocked). The list is
// read on first use and held; every change writes the whole list back at once. An archive decodes
// only into ink annotations; anything else reads as no list and the stored item stays as it was.
// Any thread: the calls are serialised by one lock, so add and remove are atomic.
class PVSignatureStore
{
public:
    static PVSignatureStore *sharedSignatureStore();
    PVSignatureStore() = default;
    virtual ~PVSignatureStore() = default;

    // None while nothing is stored (asked again next time) or the stored item cannot be read.
    std::optional<QList<PVInkAnnotationRef>> signatures();
    // None forgets the list held in memory and leaves the stored item.
    void setSignatures(const std::optional<QList<PVInkAnnotationRef>> &signatures);
    // Appends a copy.
    void addSignature(const PVInkAnnotation &signature);
    // Whether an equal signature was there (and is gone now).
    bool removeSignature(const PVInkAnnotation &signature);
    // Moves the row as a list shows it: the others close up behind it.
    void moveSignature(qsizetype from, qsizetype to);

    bool isSignatureSavingEnabled() const { return m_savingEnabled; }
    void setSignatureSavingEnabled(bool enabled) { m_savingEnabled = enabled; }
    bool isCustomerSignatureFeatureEnabled() const { return m_customerEnabled; }
    void setCustomerSignatureFeatureEnabled(bool enabled) { m_customerEnabled = enabled; }

    // The stored form: a binary property list of the annotations' model archives.
    static QByteArray archiveSignatures(const QList<PVInkAnnotationRef> &signatures, OVError *error = nullptr);
    static std::optional<QList<PVInkAnnotationRef>> unarchiveSignatures(const QByteArray &data, OVError *error = nullptr);

    static const QString kService;
    static const QString kAccount;

private:
    std::optional<QList<PVInkAnnotationRef>> loadedSignatures();
    void storeSignatures(const std::optional<QList<PVInkAnnotationRef>> &signatures);

    std::recursive_mutex m_lock;
    std::optional<QList<PVInkAnnotationRef>> m_signatures;
    std::atomic<bool> m_savingEnabled{true};
    std::atomic<bool> m_customerEnabled{true};
};
