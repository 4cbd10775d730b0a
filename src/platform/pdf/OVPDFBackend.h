#pragma once

#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class OVPDFByteSource;
class OVPDFContentScanner;

// Where the bytes of a PDF come from: a file, bytes in memory, or a byte source (one of them).
struct OVPDFDocumentInput
{
    QString path;
    QByteArray data;
    std::shared_ptr<OVPDFByteSource> byteSource;
};

// The engine under the PDF object layer (OVPDFDocumentRef, OVPDFObject, OVPDFContentScanner,
// OVPDFFileMerger). It is libqpdf, which pulls in a TLS and crypto stack of its own and takes
// long to map, while most starts never open a PDF: so it lives in a module of its own,
// liborvanta_qpdf.so beside the library, loaded the first time a PDF is opened or merged. Only
// the files of src/platform/pdf/qpdf/ include libqpdf's headers; they are built into that module,
// which hands out its one backend through the C function ovPDFQpdfBackend (a C++ class of a module
// the library does not link cannot be reached by name).
//
// The layer's classes forward here; nothing else calls it. A document core (OVPDFDocumentCore)
// only comes from the backend, so an object or document that has one may use loaded() without a
// check. The handle of an OVPDFObject lives in place inside the object, and the backend copies,
// moves and destroys it.
//
// Thread contract: shared() may be called from any thread (libqpdf needs no set-up on a given
// thread); the module is loaded once and never unloaded. Every call on a core holds its lock, so
// the backend's calls may come from any thread.
class OVPDFBackend
{
public:
    static constexpr int kErrorNotLoaded = 100;

    virtual ~OVPDFBackend() = default;

    // The backend, loading the module first; null, with the error, when it cannot be loaded.
    static OVPDFBackend *shared(OVError *error = nullptr);
    // The backend if the module is loaded, else null; never loads it.
    static OVPDFBackend *loaded();
    // Where the module is looked for: beside the library that holds this class.
    static QString modulePath();

    // Documents. Null with *locked set for an encrypted file whose user password is not the one
    // given; null with the error for a source that is not a PDF libqpdf can read. The /Filter name
    // of the file's encryption dictionary goes to *encryptionFilter (when given) also for a locked
    // file: empty for a file that is not encrypted.
    virtual std::shared_ptr<OVPDFDocumentCore> openDocument(const OVPDFDocumentInput &input, const QByteArray &password,
                                                            bool *locked, OVError *error,
                                                            QByteArray *encryptionFilter) = 0;
    virtual bool isEncrypted(const OVPDFDocumentCore &core) = 0;
    virtual bool allowsPrinting(const OVPDFDocumentCore &core) = 0;
    virtual bool allowsCopying(const OVPDFDocumentCore &core) = 0;
    // The count the page tree's root states until the tree is walked, the tree's count after.
    virtual qint64 pageCount(const OVPDFDocumentCore &core) = 0;
    virtual bool pageTreeWalked(const OVPDFDocumentCore &core) = 0;
    virtual void walkPageTree(const OVPDFDocumentCore &core) = 0;
    virtual OVPDFObject page(const std::shared_ptr<OVPDFDocumentCore> &core, qint64 pageNumber) = 0;
    virtual QRectF boxRect(const OVPDFDocumentCore &core, qint64 pageNumber, OVPDFBox box) = 0;
    virtual int rotationAngle(const OVPDFDocumentCore &core, qint64 pageNumber) = 0;
    // For a page tree that libqpdf refused (a loop): the document in memory, its tree mended into
    // a plain list of the pages it reaches, for a rasteriser that would walk the file's own tree
    // without end. Empty when the walked tree is sound (or, with the error, when it cannot be
    // written).
    virtual QByteArray pagesWithSoundTree(const OVPDFDocumentCore &core, OVError *error) = 0;
    virtual OVPDFObject catalog(const std::shared_ptr<OVPDFDocumentCore> &core) = 0;
    virtual OVPDFObject trailer(const std::shared_ptr<OVPDFDocumentCore> &core) = 0;

    // The handle kept in an object's storage.
    virtual void copyHandle(void *storage, const void *from) = 0;
    // Constructs storage from the handle in from and ends the one in from.
    virtual void moveHandle(void *storage, void *from) = 0;
    virtual void destroyHandle(void *storage) = 0;

    // Objects: the calls of OVPDFObject of the same names, for a valid object.
    virtual OVPDFObjectType type(const OVPDFObject &object) = 0;
    virtual const void *identity(const OVPDFObject &object) = 0;
    virtual std::pair<qint64, qint64> indirectObjectID(const OVPDFObject &object) = 0;
    virtual std::optional<bool> boolValue(const OVPDFObject &object) = 0;
    virtual std::optional<qint64> integerValue(const OVPDFObject &object) = 0;
    virtual std::optional<double> numberValue(const OVPDFObject &object) = 0;
    virtual std::optional<QByteArray> nameValue(const OVPDFObject &object) = 0;
    virtual std::optional<QByteArray> stringBytes(const OVPDFObject &object) = 0;
    virtual std::optional<QString> textString(const OVPDFObject &object) = 0;
    virtual std::optional<qint64> count(const OVPDFObject &object) = 0;
    virtual OVPDFObject arrayItem(const OVPDFObject &object, qint64 index) = 0;
    virtual OVPDFObject dictionaryValue(const OVPDFObject &object, const QByteArray &key) = 0;
    virtual QList<QByteArray> dictionaryKeys(const OVPDFObject &object) = 0;
    virtual OVPDFObject streamDictionary(const OVPDFObject &object) = 0;
    virtual bool pipeStreamData(const OVPDFObject &object, const std::function<bool(const char *, size_t)> &sink,
                                OVPDFDataFormat *format, OVError *error) = 0;

    // Runs the scanner over a page's contents or a content stream; false when it is neither.
    virtual bool scanContents(const OVPDFObject &pageOrStream, OVPDFContentScanner &scanner) = 0;

    // A one-page PDF in memory whose page shows the form XObject (an appearance stream with its
    // /BBox, /Matrix and /Resources) as drawn under its /Matrix, the page box being the box the
    // form then covers, set in *pageBox. Empty, with the error, for a stream without a usable
    // /BBox or one that cannot be copied.
    virtual QByteArray formXObjectAsPage(const OVPDFObject &form, QRectF *pageBox, OVError *error) = 0;

    // Writes the pages of the files, in order, into a new PDF at destinationPath (written whole
    // or not at all). A source that cannot be read is skipped and named in skipped with why.
    virtual bool mergeFiles(const QStringList &sourcePaths, const QString &destinationPath, QStringList *skipped,
                            OVError *error) = 0;

    // Writes the given pages (each a core and a 1-based page number), in order, into a new PDF at
    // destinationPath, written to a ".part" sibling and renamed into place, so it is written whole
    // or not at all. A page keeps its content, resources, boxes and rotation. False, with the
    // error, when a page is missing or the file cannot be written. The entries of info (keys such
    // as "Title" and "Creator", without the slash) make the new file's /Info. pageStarted, when
    // given, is called with the position in pages of each page before it is copied.
    virtual bool writePages(const QList<std::pair<const OVPDFDocumentCore *, qint64>> &pages,
                            const QString &destinationPath, const QMap<QByteArray, QString> &info,
                            const std::function<void(qsizetype)> &pageStarted, OVError *error) = 0;

    // OVPDFDocumentRef::writeUprightPages, cores[i] being the core of pages[i].
    virtual bool writeUprightPages(const QList<const OVPDFDocumentCore *> &cores, const QList<OVPDFUprightPage> &pages,
                                   const OVPDFWriteSettings &settings, const QString &destinationPath, QByteArray *data,
                                   const std::function<void(qsizetype)> &pageStarted, OVError *error) = 0;
};

// The module's one entry point, an extern "C" function of this name and type, looked up when the
// module is loaded; it hands out the module's backend, which lives as long as the process.
inline constexpr char kOVPDFBackendEntryName[] = "ovPDFQpdfBackend";
using OVPDFBackendEntry = OVPDFBackend *(*)();
