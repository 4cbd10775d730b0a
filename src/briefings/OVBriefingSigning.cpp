/*
 * Signs a briefing document's file with a key loaded from a PKCS#12 file, and checks a stored
 * signature against that file. A caller first loads the certificate, which finds and remembers its
 * path, and then signs; the loaded key is the state that joins the two steps. Signing and checking
 * both take their message from signingMessageForDocument, so a change there makes existing
 * signatures fail. Checking is static and needs no loaded key: it works from the first signature
 * in the document, the certificate handed in and the configured trust list.
 */
#include "briefings/OVBriefingSigning.h"

#include "briefings/model/BriefingPackage.h"
#include "core/Base64.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincTopic.h"
#include "network/OVServerTrust.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/security/OVRSASignature.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives null for a missing document, a document without its ARINC record, an empty signature list
// or a null first entry, so callers need to test just the result. Later entries are not looked at.
ArincLegalSign *briefingSigningFirstLegalSign(BriefingDocument *document)
{
    ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    const QList<ArincSignature *> signatures = arinc ? arinc->signatures() : QList<ArincSignature *>();
    if (signatures.isEmpty() || !signatures.first())
        return nullptr;
    return signatures.first()->legalSign();
}

} // namespace

std::optional<QUrl> OVBriefingSigning::certificateFileURL()
{
    if (m_certificateFileLookedUp)
        return m_certificateFileURL;
    // Set before the folder is read, so a search that finds nothing counts as done too. A
    // certificate file copied in afterwards is seen only by a new object.
    m_certificateFileLookedUp = true;
    const QDir folder(OVPathUtilities::orvantaCertificatesFolderPath());
    // The listing's own order; extensions compare exactly ("PFX" and "p12" are not taken).
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        // suffix() is the text after the last dot: "crew.old.pfx" gives "pfx" and is taken,
        // "crew.pfx.bak" gives "bak" and is passed over.
        const QString suffix = info.suffix();
        if (suffix == QLatin1String("ovfx") || suffix == QLatin1String("pfx")) {
            m_certificateFileURL = QUrl::fromLocalFile(info.absoluteFilePath());
            break;
        }
    }
    return m_certificateFileURL;
}

std::optional<OVBriefingSigning::LoadError> OVBriefingSigning::loadCertificate(const QString &passphrase)
{
    OV_ASSERT_MAIN_THREAD();
    const std::optional<QUrl> url = certificateFileURL();
    // The path may have been remembered from an earlier call, so the file is looked for again
    // before it is opened.
    if (!url || !QFileInfo(url->toLocalFile()).isFile())
        return LoadError(OVSigningErrors::fileNotExists);
    OVPKCS12::Result result = OVPKCS12::pkcs12WithContentsOfURL(*url, passphrase);
    if (const auto *signingError = std::get_if<OVSigningErrors>(&result))
        return LoadError(*signingError);
    if (const auto *readError = std::get_if<OVError>(&result))
        return LoadError(*readError);
    // Both error alternatives have returned by here, so std::get finds the OVPKCS12 it asks for.
    m_pkcs12 = std::get<OVPKCS12>(std::move(result));
    return std::nullopt;
}

std::optional<QByteArray> OVBriefingSigning::signingMessageForDocument(BriefingDocument *document)
{
    ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    BriefingSection *section = document ? document->section() : nullptr;
    Briefing *briefing = section ? section->briefing() : nullptr;
    // The briefing is reached through the document's section, because the file lies in the
    // briefing's folder; a document detached from either yields no message.
    if (!arinc || !briefing || arinc->file().isEmpty())
        return std::nullopt;
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    if (folder.isEmpty())
        return std::nullopt;
    // The file name comes from the flight folder: it may not lead out of the briefing's folder.
    const QUrl url = arinc->urlInFolder(folder);
    if (url.isEmpty())
        return std::nullopt;
    return BriefingPackage::md5BytesFromFileAtPath(url.toLocalFile());
}

bool OVBriefingSigning::signDocument(BriefingDocument *document)
{
    OV_ASSERT_MAIN_THREAD();
    if (!m_pkcs12 || !m_pkcs12->privateKey() || !document || !document->arincDocument())
        return false;
    const QSslKey &key = *m_pkcs12->privateKey();
    if (!OVRSASignature::canSign(key))
        return false;
    const std::optional<QByteArray> message = signingMessageForDocument(document);
    if (!message)
        return false;
    const std::optional<QByteArray> signature = OVRSASignature::sign(key, *message);
    if (!signature)
        return false;
    const std::optional<OVCertificate> &certificate = m_pkcs12->ovCertificate();
    if (!certificate || certificate->certificateData().isEmpty())
        return false;

    // Both records go into the document's context: a relationship never crosses contexts.
    OVManagedObjectContext *context = document->managedObjectContext();
    // Key, message, signature and certificate bytes are all in hand before the first insertion, so
    // a failure in those steps adds no record to the context.
    ArincSignature *record = ArincSignature::insertNewObjectInContext(context);
    ArincLegalSign *legalSign = ArincLegalSign::insertNewObjectInContext(context);
    if (!record || !legalSign)
        return false;
    record->setTimestamp(QDateTime::currentDateTimeUtc());
    record->setType(QStringLiteral("RSA"));
    legalSign->setCert(Base64::encode(certificate->certificateData()));
    legalSign->setDigest(Base64::encode(*signature));
    record->setLegalSign(legalSign);
    ArincDocument *arinc = document->arincDocument();
    // Read before setSignatures replaces the list: afterwards the old records could no longer be
    // found through the document.
    const QList<ArincSignature *> former = arinc->signatures();
    arinc->setSignatures({record});
    // The replaced signatures belong to nothing now.
    for (ArincSignature *old : former) {
        // The legal sign is reached through its signature record, so it is deleted first. Null
        // entries are skipped, and the new record is spared should it appear in the old list.
        if (old && old != record) {
            if (old->legalSign())
                context->deleteObject(old->legalSign());
            context->deleteObject(old);
        }
    }
    return true;
}

BriefingDocument *OVBriefingSigning::flightPlanDocumentWithBriefing(Briefing *briefing)
{
    if (!briefing)
        return nullptr;
    for (BriefingDocument *document : briefing->allBriefingDocuments()) {
        const ArincDocument *arinc = document ? document->arincDocument() : nullptr;
        // Compared exactly, case included; with several matching documents the first in the
        // briefing's own order is returned.
        if (arinc && arinc->topic() && arinc->topic()->name() == flightPlanTopicName())
            return document;
    }
    return nullptr;
}

std::optional<OVCertificate> OVBriefingSigning::certificateFromDocument(BriefingDocument *document)
{
    const ArincLegalSign *legalSign = briefingSigningFirstLegalSign(document);
    if (!legalSign || legalSign->cert().isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> der = Base64::decode(legalSign->cert());
    if (!der)
        return std::nullopt;
    return OVCertificate::certificateWithData(*der);
}

// The certificate comes from the caller and is not compared with the one stored in the document; a
// certificate of another key fails in the last step, where the signature is verified with it.
bool OVBriefingSigning::varifySignatureWithDocument(BriefingDocument *document, const OVCertificate &certificate)
{
    const ArincLegalSign *legalSign = briefingSigningFirstLegalSign(document);
    if (!legalSign || legalSign->digest().isEmpty())
        return false;
    const std::optional<QByteArray> signature = Base64::decode(legalSign->digest());
    if (!signature || signature->isEmpty())
        return false;
    const std::optional<QByteArray> message = signingMessageForDocument(document);
    if (!message)
        return false;
    QString reason;
    // Trust is judged at the present moment, not at the signature's timestamp, so a signature that
    // passed earlier gives false once a certificate in its chain has expired. This refusal is
    // logged with its reason; the earlier checks return false without a message here.
    if (!OVRSASignature::isTrustedCertificate(certificate.certificateData(), trustedCertificates(),
                                              QDateTime::currentDateTimeUtc(), &reason)) {
        OVLog::warning(QStringLiteral("Briefing signature refused: %1").arg(reason));
        return false;
    }
    return OVRSASignature::verify(certificate.certificateData(), *message, *signature);
}

QList<QByteArray> OVBriefingSigning::trustedCertificates()
{
    return OVServerTrust::configuredPEMTexts(trustedCertificatesKey());
}
