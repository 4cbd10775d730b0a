/*
 * Declares the backend interface's implementation on libqpdf. The class adds no fields, so the
 * state a call needs comes in with its arguments, as a document core or as an object that carries
 * its core. A document starts at openDocument; the core it returns goes into the page calls, and
 * the objects that page, catalog and trailer give go into the value, dictionary and stream calls.
 * The handle calls work below that, on raw storage that holds a libqpdf handle.
 */
#pragma once

#include "platform/pdf/OVPDFBackend.h"

// The PDF backend on libqpdf, the one object of liborvanta_qpdf.so (see OVPDFBackend for the
// contract). Its calls take the core's lock for every touch of libqpdf and turn libqpdf's
// exceptions into empty answers or errors: none leaves the module.
class OVQpdfBackend final : public OVPDFBackend
{
public:
    // A null result has two meanings: with *locked set the password did not open the file and
    // error is left alone, otherwise error gets the reason. locked must not be null;
    // encryptionFilter may be.
    std::shared_ptr<OVPDFDocumentCore> openDocument(const OVPDFDocumentInput &input, const QByteArray &password,
                                                    bool *locked, OVError *error, QByteArray *encryptionFilter) override;
    bool isEncrypted(const OVPDFDocumentCore &core) override;
    bool allowsPrinting(const OVPDFDocumentCore &core) override;
    bool allowsCopying(const OVPDFDocumentCore &core) override;
    // Until the tree is walked this may be the count the tree states, and it can change then; a
    // tree stating 64 pages or fewer is walked on opening.
    qint64 pageCount(const OVPDFDocumentCore &core) override;
    bool pageTreeWalked(const OVPDFDocumentCore &core) override;
    void walkPageTree(const OVPDFDocumentCore &core) override;
    OVPDFObject page(const std::shared_ptr<OVPDFDocumentCore> &core, qint64 pageNumber) override;
    QRectF boxRect(const OVPDFDocumentCore &core, qint64 pageNumber, OVPDFBox box) override;
    // Answers 0, 90, 180 or 270: -90 becomes 270, 450 becomes 90, and 45 or a missing page gives
    // 0.
    int rotationAngle(const OVPDFDocumentCore &core, qint64 pageNumber) override;
    QByteArray pagesWithSoundTree(const OVPDFDocumentCore &core, OVError *error) override;
    OVPDFObject catalog(const std::shared_ptr<OVPDFDocumentCore> &core) override;
    OVPDFObject trailer(const std::shared_ptr<OVPDFDocumentCore> &core) override;

    void copyHandle(void *storage, const void *from) override;
    void moveHandle(void *storage, void *from) override;
    void destroyHandle(void *storage) override;

    OVPDFObjectType type(const OVPDFObject &object) override;
    const void *identity(const OVPDFObject &object) override;
    std::pair<qint64, qint64> indirectObjectID(const OVPDFObject &object) override;
    std::optional<bool> boolValue(const OVPDFObject &object) override;
    std::optional<qint64> integerValue(const OVPDFObject &object) override;
    std::optional<double> numberValue(const OVPDFObject &object) override;
    std::optional<QByteArray> nameValue(const OVPDFObject &object) override;
    std::optional<QByteArray> stringBytes(const OVPDFObject &object) override;
    std::optional<QString> textString(const OVPDFObject &object) override;
    std::optional<qint64> count(const OVPDFObject &object) override;
    OVPDFObject arrayItem(const OVPDFObject &object, qint64 index) override;
    OVPDFObject dictionaryValue(const OVPDFObject &object, const QByteArray &key) override;
    QList<QByteArray> dictionaryKeys(const OVPDFObject &object) override;
    OVPDFObject streamDictionary(const OVPDFObject &object) override;
    bool pipeStreamData(const OVPDFObject &object, const std::function<bool(const char *, size_t)> &sink,
                        OVPDFDataFormat *format, OVError *error) override;

    bool scanContents(const OVPDFObject &pageOrStream, OVPDFContentScanner &scanner) override;

    QByteArray formXObjectAsPage(const OVPDFObject &form, QRectF *pageBox, OVError *error) override;
    // Sources that cannot be read are listed in skipped and do not fail the merge. The result is
    // written under a .part name and renamed after, so a failed write leaves an existing
    // destination alone.
    bool mergeFiles(const QStringList &sourcePaths, const QString &destinationPath, QStringList *skipped,
                    OVError *error) override;
    bool writePages(const QList<std::pair<const OVPDFDocumentCore *, qint64>> &pages, const QString &destinationPath,
                    const QMap<QByteArray, QString> &info, const std::function<void(qsizetype)> &pageStarted,
                    OVError *error) override;
    bool writeUprightPages(const QList<const OVPDFDocumentCore *> &cores, const QList<OVPDFUprightPage> &pages,
                           const OVPDFWriteSettings &settings, const QString &destinationPath, QByteArray *data,
                           const std::function<void(qsizetype)> &pageStarted, OVError *error) override;
};
