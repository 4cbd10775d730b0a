#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <mutex>

class OVPDFDocumentRef;
class OVPDFObject;
class PVAnnotation;
class PVAnnotationParser;
class PVDocument;
class PVDocumentProvider;

// What page-tree walks of one open document remember, so that resolving the pages of many
// outline items or links reads each /Kids position once. Valid for one document only.
struct PVPageCache
{
    // Page dictionary identity → page index.
    QHash<const void *, qint64> pageNumbers;
    // /Kids array identity → the kids read so far and their page counts, in /Kids order.
    struct Kids
    {
        QList<const void *> kids;
        QList<qint64> counts;
    };
    QHash<const void *, Kids> kids;
    void clear()
    {
        pageNumbers.clear();
        kids.clear();
    }
};

enum PVActionType : quint8 {
    PVActionTypeURL = 0,
    PVActionTypeGoTo = 1,
    PVActionTypeRemoteGoTo = 2,
    PVActionTypeNamed = 3,
    PVActionTypeJavaScript = 5,
    PVActionTypeRendition = 6,
    PVActionTypeRichMediaExecute = 7,
};

enum PVNamedActionType : quint64 {
    PVNamedActionTypeNone = 0,
    PVNamedActionTypeNextPage = 1,
    PVNamedActionTypePreviousPage = 2,
    PVNamedActionTypeFirstPage = 3,
    PVNamedActionTypeLastPage = 4,
    PVNamedActionTypeGoBack = 5,
    PVNamedActionTypeGoForward = 6,
    PVNamedActionTypeGoToPage = 7,
    PVNamedActionTypeFind = 8,
    PVNamedActionTypePrint = 9,
    PVNamedActionTypeOutline = 10,
    PVNamedActionTypeSearch = 11,
    PVNamedActionTypeBrightness = 12,
    PVNamedActionTypeZoomIn = 13,
    PVNamedActionTypeZoomOut = 14,
    PVNamedActionTypeUnknown = std::numeric_limits<quint64>::max(),
};

// What a link, an outline item or a document's open action does: go to a page (of this document
// or of another file), open a URL, run a named reader command or a script. The class-level
// functions turn PDF destinations (arrays and names) into 0-based page indexes; every walk they
// make through an outside file's page tree or name tree is bounded (visited sets, depth limits).
class PVAction
{
public:
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    static constexpr int kMaxTreeDepth = 64;

    virtual ~PVAction() = default;
    PVActionType type() const { return m_type; }
    // Options of the framework's own link URLs ("page", "modal", "popover", "size", "offset", ...).
    QVariantMap options() const;
    void setOptions(const QVariantMap &options);
    std::shared_ptr<PVAction> nextAction() const { return m_nextAction; }
    void setNextAction(const std::shared_ptr<PVAction> &action) { m_nextAction = action; }
    virtual QString localizedDescription() const { return {}; }

    // Option accessors.
    qint64 optionPageIndex() const;
    bool isModal() const;
    bool isPopover() const;
    QSizeF size() const;
    double offset() const;
    bool isPVPrefixed() const;

    // ---- From PDF dictionaries ----
    // An action dictionary (with /S); null when it gives no action.
    static std::shared_ptr<PVAction> actionWithActionDictionary(const OVPDFObject &action, OVPDFDocumentRef *document,
                                                                PVPageCache *pageCache);
    // A dictionary carrying /A or /Dest (a link, an outline item).
    static std::shared_ptr<PVAction> actionWithPDFDictionary(const OVPDFObject &dictionary, OVPDFDocumentRef *document,
                                                             PVPageCache *pageCache);

    // ---- Destinations ----
    static qint64 pageIndexForDestinationArray(const OVPDFObject &array, OVPDFDocumentRef *document, PVPageCache *pageCache);
    static qint64 pageIndexForPageTreeNode(const OVPDFObject &page, OVPDFDocumentRef *document, PVPageCache *pageCache);
    static qint64 lengthForContentStreamsInPageDict(const OVPDFObject &page);
    static qint64 resolveNamedDestination(const QString &name, OVPDFDocumentRef *document);
    static qint64 resolveNamedDestinationByTraversingCompleteTree(const QString &name, OVPDFDocumentRef *document);
    // Fills destinations with name → page index from the name tree under root; searchName, when
    // not empty, takes that name only.
    static void parseNamedDestinations(const OVPDFObject &root, QMap<QString, qint64> &destinations, const QString &searchName,
                                       OVPDFDocumentRef *document);
    // Every name gets an entry, kNotFound for those that resolve to nothing.
    static QMap<QString, qint64> resolveDestNames(const QStringList &names, OVPDFDocumentRef *document);

protected:
    explicit PVAction(PVActionType type) : m_type(type) {}

private:
    PVActionType m_type;
    mutable std::mutex m_optionsLock;
    QVariantMap m_options;
    std::shared_ptr<PVAction> m_nextAction;
};

class PVActionURL : public PVAction
{
public:
    PVActionURL() : PVAction(PVActionTypeURL) {}
    explicit PVActionURL(const QUrl &url) : PVAction(PVActionTypeURL), m_url(url), m_text(url.toString(QUrl::FullyEncoded)) {}
    // The text as the file gives it: the framework's own link URLs (an option block in brackets
    // after the prefix) are no valid URLs, so the text is what gets processed.
    explicit PVActionURL(const QString &text);
    const QString &text() const { return m_text; }
    // Unset for an empty text.
    static std::shared_ptr<PVActionURL> createWithURLString(const QString &text);
    const QUrl &URL() const { return m_url; }
    void setURL(const QUrl &url)
    {
        m_url = url;
        m_text = url.toString(QUrl::FullyEncoded);
    }
    QString localizedDescription() const override { return m_url.isValid() ? m_url.toString() : m_text; }
    // The framework's own link URLs (the parser's protocol prefix, or "localhost"): their option
    // block and "#page=" go into the options and the rest becomes the URL of a tokenized path.
    // True when the URL was rewritten; a URL is processed once.
    bool updateURLWithAnnotationParser(PVAnnotationParser *annotationParser);
    // The same with the provider and the prefix given directly.
    bool updateURLWithDocumentProvider(PVDocumentProvider *provider, const QString &protocolString);

private:
    QUrl m_url;
    QString m_text;
};

class PVActionGoTo : public PVAction
{
public:
    PVActionGoTo() : PVAction(PVActionTypeGoTo) {}
    explicit PVActionGoTo(qint64 pageIndex) : PVAction(PVActionTypeGoTo), m_pageIndex(pageIndex) {}
    static std::shared_ptr<PVActionGoTo> createWithNamedDestination(const QString &name);
    qint64 pageIndex() const;
    void setPageIndex(qint64 pageIndex);
    QString namedDestination() const;
    void setNamedDestination(const QString &name);
    QString localizedDescription() const override;
    // Resolves the named destination through the provider's document; false without a name.
    bool resolveNamedDestinationWithDocumentProvider(PVDocumentProvider *provider);
    // Resolves the names of all the actions in one batch; the number of actions updated.
    static qsizetype resolveActionsWithNamedDestinations(const QList<std::shared_ptr<PVActionGoTo>> &actions, OVPDFDocumentRef *document);

private:
    mutable std::mutex m_lock;
    qint64 m_pageIndex = 0;
    QString m_namedDestination;
};

class PVActionRemoteGoTo : public PVAction
{
public:
    PVActionRemoteGoTo(QString relativePath, qint64 pageIndex)
        : PVAction(PVActionTypeRemoteGoTo), m_relativePath(std::move(relativePath)), m_pageIndex(pageIndex)
    {
    }
    const QString &relativePath() const { return m_relativePath; }
    qint64 pageIndex() const { return m_pageIndex; }
    QString localizedDescription() const override;
    // The file the path names, only when it lies inside the document's folder (the path is
    // never run, only opened as a document); empty otherwise.
    QString resolvedPathInFolder(const QString &documentFolder) const;

private:
    QString m_relativePath;
    qint64 m_pageIndex;
};

class PVActionNamed : public PVAction
{
public:
    PVActionNamed() : PVAction(PVActionTypeNamed) {}
    explicit PVActionNamed(const QString &name);
    const QString &namedAction() const { return m_namedAction; }
    void setNamedAction(const QString &name);
    PVNamedActionType namedActionType() const { return m_namedActionType; }
    void setNamedActionType(PVNamedActionType type);
    static PVNamedActionType namedActionTypeForName(const QString &name);
    static QString nameForNamedActionType(PVNamedActionType type);
    // The target page from the current one, not clamped; kNotFound for commands without one.
    qint64 pageIndexWithCurrentPage(qint64 currentPage, qint64 pageCount) const;
    QString localizedDescription() const override;

private:
    QString m_namedAction;
    PVNamedActionType m_namedActionType = PVNamedActionTypeNone;
};

class PVActionJavaScript : public PVAction
{
public:
    explicit PVActionJavaScript(QString script) : PVAction(PVActionTypeJavaScript), m_script(std::move(script)) {}
    const QString &script() const { return m_script; }
    // The page of "this.pageNum = N"; kNotFound otherwise.
    qint64 pageIndexWithCurrentPage(qint64 currentPage) const;

private:
    QString m_script;
};

// A rendition or rich-media command: what it does and the identity of the annotation it targets
// until the annotation provider puts the annotation in its place.
class PVActionMedia : public PVAction
{
public:
    PVActionMedia(PVActionType type, const OVPDFObject &dictionary);
    quint64 operation() const { return m_operation; }
    const QString &command() const { return m_command; }
    const QString &argument() const { return m_argument; }
    const void *annotationAddress() const { return m_annotationAddress; }
    void setAnnotationAddress(const void *address) { m_annotationAddress = address; }
    // The annotation it plays, once the provider found it on the page (none until then).
    std::shared_ptr<PVAnnotation> annotation() const { return m_annotation.lock(); }
    void setAnnotation(const std::shared_ptr<PVAnnotation> &annotation) { m_annotation = annotation; }

private:
    std::weak_ptr<PVAnnotation> m_annotation;
    quint64 m_operation = 0;
    QString m_command;
    QString m_argument;
    const void *m_annotationAddress = nullptr;
};
