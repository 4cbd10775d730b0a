#pragma once

#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFObject.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class OVPDFByteSource;
class OVPDFDocumentRef;
class OVPDFRasterizer;

// The boxes of a page, numbered as the framework stores them.
enum class OVPDFBox { Media = 0, Crop = 1, Bleed = 2, Trim = 3, Art = 4 };

// A link laid on a page of a new PDF: to a web address, or to a named destination of the file.
struct OVPDFPageLink
{
    // In the source page's default user space; it turns with the page.
    QRectF rect;
    QUrl url;
    QByteArray destination;
};

// One page of a new PDF (OVPDFDocumentRef::writeUprightPages): the part box of the source page
// (default user space) made upright, the page then being box-sized with the rotation applied,
// its text and vectors kept as they are.
struct OVPDFUprightPage
{
    const OVPDFDocumentRef *document = nullptr;
    // 1-based.
    qint64 pageNumber = 0;
    QRectF box;
    // 0, 90, 180 or 270: how far the page is turned clockwise to stand upright.
    int rotation = 0;
    // The page (0-based) of the settings' overlay laid over this one; -1 for none.
    qsizetype overlayPage = -1;
    // A named destination at the page's centre; none when empty.
    QByteArray destination;
    QList<OVPDFPageLink> links;
    // A page of the overlay laid over this one in the multiply blend mode (highlights), before
    // overlayPage; -1 for none.
    qsizetype multipliedOverlayPage = -1;
};

// What a new PDF carries besides its pages.
struct OVPDFWriteSettings
{
    // /Info entries (keys such as "Title", without the slash).
    QMap<QByteArray, QString> info;
    // A PDF whose pages are laid over the new pages, each the size of the upright page it covers
    // (what is drawn besides page content: annotations flattened into the page).
    QByteArray overlay;
    // AES-256 encryption when either is given; an empty owner password takes the user's, so the
    // empty password never opens the file with full rights.
    QByteArray userPassword;
    QByteArray ownerPassword;
};

// One open PDF: its pages, boxes, rotation, encryption, unlocking and rights, and its objects,
// read with libqpdf from a file, bytes in memory or a byte source. Page pixels come from the
// rasteriser (OVPDFRasterizer), which opens the same bytes on first use and closes with this
// object, so the two count as one open document.
//
// Thread contract: any thread may call; object access and rendering are serialised per document.
// Passwords go to libqpdf as UTF-8, so any password unlocks an AES-256 file (an older handler
// gets the password converted to its own encoding by libqpdf).
class OVPDFDocumentRef
{
public:
    static constexpr int kErrorCannotOpen = 1;
    static constexpr int kErrorCannotWritePages = 2;

    // None, with the error, when the source is missing, empty, or not a PDF that libqpdf can read.
    // An encrypted file whose user password is not empty opens locked.
    static std::shared_ptr<OVPDFDocumentRef> createWithFile(const QString &path, OVError *error = nullptr);
    static std::shared_ptr<OVPDFDocumentRef> createWithData(const QByteArray &data, OVError *error = nullptr);
    static std::shared_ptr<OVPDFDocumentRef> createWithByteSource(const std::shared_ptr<OVPDFByteSource> &source,
                                                                 OVError *error = nullptr);
    ~OVPDFDocumentRef();
    OVPDFDocumentRef(const OVPDFDocumentRef &) = delete;
    OVPDFDocumentRef &operator=(const OVPDFDocumentRef &) = delete;

    bool isEncrypted() const;
    // The name of the file's security handler (the /Filter of its encryption dictionary, "Standard"
    // for password security), also while locked; empty when the file is not encrypted.
    QString encryptionFilter() const;
    // False while an encrypted file waits for its password.
    bool isUnlocked() const;
    // True when the file is (now) unlocked. A wrong password leaves it as it was.
    bool unlockWithPassword(const QString &password);
    bool allowsPrinting() const;
    bool allowsCopying() const;

    // 0 while locked or when the page tree is unreadable. A long page tree is not walked when the
    // file opens: until it is, this is the count the tree's root states (when it is plausible and
    // the root's kids add up to it; otherwise the tree is walked at once). A page looked for where
    // the tree does not add up to its counts, or a copy of pages, walks the tree, and from then on
    // this is the tree's count (pageCountIsTheTrees), which may differ from the stated one.
    qint64 pageCount() const;
    bool pageCountIsTheTrees() const;
    // Walks the page tree now, once: from then on pageCount is the tree's.
    void walkPageTree() const;
    // The page dictionary of a 1-based page number; invalid outside the document (beyond the
    // stated count too, and beyond the tree's once it is walked).
    OVPDFObject page(qint64 pageNumber) const;
    // A page's box in default user space: normalised, the crop, bleed, trim and art boxes
    // defaulting to the crop box and each cut to the media box (US Letter when there is none).
    QRectF boxRect(qint64 pageNumber, OVPDFBox box) const;
    // The page's /Rotate (inherited) as 0, 90, 180 or 270; any other value counts as 0.
    int rotationAngle(qint64 pageNumber) const;

    OVPDFObject catalog() const;
    OVPDFObject trailer() const;
    // The /Info dictionary; invalid when there is none.
    OVPDFObject info() const;

    // The page (0-based) drawn into an image of the given size, white background, without
    // annotations; a null image when no rasteriser is installed or the page cannot be drawn.
    QImage renderPage(int pageIndex, const QSize &size, OVError *error = nullptr);
    // Only the part clip of the page (0-based) as drawn to fill fullSize, turned clockwise by
    // extraRotation degrees beyond its own rotation; transparent where the page paints nothing.
    // A null image when the page cannot be drawn.
    QImage renderPageArea(int pageIndex, const QSize &fullSize, const QRect &clip, int extraRotation, OVError *error = nullptr);
    // A one-page PDF in memory showing the form XObject (an appearance stream) as drawn under its
    // /Matrix; *pageBox gets the box it covers in the form's outer space. Empty, with the error,
    // when the stream has no usable /BBox.
    static QByteArray formXObjectAsPage(const OVPDFObject &form, QRectF *pageBox, OVError *error = nullptr);
    // The pages (each an open document and a 1-based page number), in order, copied into a new
    // PDF at path with their content, resources, boxes and rotation, so their text stays text.
    // Written to "<path>.part" and renamed into place: a failure leaves no file behind and any
    // earlier file as it was. info (keys such as "Title", without the slash) becomes the file's
    // /Info. pageStarted, when given, gets the position in pages of each page before it is copied,
    // on the calling thread. False, with the error, for a locked document, a page outside its
    // document or a file that cannot be written.
    static bool writePages(const QList<std::pair<const OVPDFDocumentRef *, qint64>> &pages, const QString &path,
                           const QMap<QByteArray, QString> &info = {},
                           const std::function<void(qsizetype)> &pageStarted = {}, OVError *error = nullptr);
    // The pages, in order, made upright into a new PDF with the settings: into the file at path,
    // written to "<path>.part" and renamed into place, or, when path is empty, into *data. False,
    // with the error, for a locked document, a page outside its document, an overlay that is not
    // a PDF or lacks a page, or a file that cannot be written (then no file is left behind and
    // any earlier file stays as it was).
    static bool writeUprightPages(const QList<OVPDFUprightPage> &pages, const OVPDFWriteSettings &settings,
                                  const QString &path, QByteArray *data,
                                  const std::function<void(qsizetype)> &pageStarted = {}, OVError *error = nullptr);
    // Whether the rasteriser has been opened (tests and memory accounting).
    bool hasOpenRasterizer() const;

private:
    // The rasteriser, opened on first use; call with m_rasterizerMutex held.
    OVPDFRasterizer *rasterizerLocked(OVError *error);
    // Whether the page's contents decode within the scanner's budgets (a page beyond them is
    // drawn empty); call with m_rasterizerMutex held.
    bool pageFitsBudgetLocked(int pageIndex);
    struct Source;
    explicit OVPDFDocumentRef(std::shared_ptr<Source> source);
    bool process(const QByteArray &password, OVError *error);

    std::shared_ptr<Source> m_source;
    std::shared_ptr<OVPDFDocumentCore> m_core;
    bool m_encrypted = false;
    QString m_encryptionFilter;
    bool m_unlocked = false;
    QByteArray m_password;
    mutable std::mutex m_rasterizerMutex;
    std::unique_ptr<OVPDFRasterizer> m_rasterizer;
    bool m_rasterizerFailed = false;
    QHash<int, bool> m_pageFitsBudget;
};
