#pragma once

#include "pdf/PVViewState.h"
#include "pdfreader/Controller/PVViewController.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class PVDocument;
class PVMultiDocumentViewController;

using PVDocumentList = QList<std::shared_ptr<PVDocument>>;

// Asked before and told after the document list of a container changes.
class PVMultiDocumentViewControllerDelegate
{
public:
    virtual ~PVMultiDocumentViewControllerDelegate() = default;
    virtual bool multiPDFControllerShouldChangeDocuments(PVMultiDocumentViewController *, const PVDocumentList &) { return true; }
    virtual void multiPDFControllerDidChangeDocuments(PVMultiDocumentViewController *, const PVDocumentList &) {}
};

// Several documents in one embedded reader screen: an ordered list, one of them shown, the reading
// place of each kept (by UID) while another is shown. Turning past the last or first page can run
// on into the next or previous document. The state (the documents by file path and UID, the shown
// one, the places) is kept in the user defaults as a binary property list under
// statePersistanceKey: on demand, and with automatic persistence when the container goes and the
// app leaves the foreground or ends. A stored state is used only when it decodes whole; a
// document whose file is gone is left out. Main thread only.
class PVMultiDocumentViewController : public QWidget, public PVViewControllerHooks
{
    Q_OBJECT
public:
    // The reader screen given, else a new one without document; the container owns it.
    explicit PVMultiDocumentViewController(PVViewController *pdfController = nullptr, QWidget *parent = nullptr);
    ~PVMultiDocumentViewController() override;

    PVViewController *pdfController() const { return m_pdfController; }
    const PVDocumentList &documents() const { return m_documents; }
    virtual void setDocuments(const PVDocumentList &documents);
    // Only the documents not in the list yet, in their order, at min(index, count).
    void addDocuments(const PVDocumentList &documents, quint64 index);
    void removeDocuments(const PVDocumentList &documents);
    std::shared_ptr<PVDocument> visibleDocument() const;
    virtual void setVisibleDocument(const std::shared_ptr<PVDocument> &document);
    PVMultiDocumentViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVMultiDocumentViewControllerDelegate *delegate) { m_delegate = delegate; }

    bool enableAutomaticStatePersistance() const { return m_automaticPersistence; }
    void setEnableAutomaticStatePersistance(bool on);
    QString statePersistanceKey() const { return m_statePersistanceKey; }
    void setStatePersistanceKey(const QString &key) { m_statePersistanceKey = key; }
    bool changeDocumentOnTapPageEndMargin() const { return m_changeDocumentOnTapPageEndMargin; }
    void setChangeDocumentOnTapPageEndMargin(bool on) { m_changeDocumentOnTapPageEndMargin = on; }
    // On: the embedded screen's grid of thumbnails spans every document (its class overrides map
    // the grid to the multi-document grid; a grid already made is made again). Off: the plain
    // grid of the shown document.
    bool multiDocumentThumbnails() const { return m_multiDocumentThumbnails; }
    void setMultiDocumentThumbnails(bool on);
    bool showTitle() const { return m_showTitle; }
    void setShowTitle(bool on) { m_showTitle = on; }

    bool scrollToNextDocumentAnimated(bool animated);
    bool scrollToPreviousDocumentAnimated(bool animated);

    // ---- State ----
    struct PersistedState
    {
        PVDocumentList documents;
        std::shared_ptr<PVDocument> visibleDocument;
        std::optional<QHash<QString, PVViewState>> viewStates;
    };
    bool persistState();
    bool restoreState() { return restoreStateAndMergeWithDocuments({}); }
    // Answers whether a stored state was read.
    bool restoreStateAndMergeWithDocuments(const PVDocumentList &documents);
    // The state the bytes hold, or none (the stored bytes removed) when they do not decode whole.
    std::optional<PersistedState> unarchiveData(const QByteArray &data);
    QByteArray archivedState();
    void persistViewStateForCurrentVisibleDocument();
    void restoreViewStateForCurrentVisibleDocument();
    const QHash<QString, PVViewState> &viewStates() const { return m_viewStates; }

    QString description() const;
    // Two documents are one when they are the same object or share a UID.
    static bool isSameDocument(const std::shared_ptr<PVDocument> &a, const std::shared_ptr<PVDocument> &b);
    static qsizetype indexOfDocument(const PVDocumentList &list, const std::shared_ptr<PVDocument> &document);

    // ---- The embedded screen's hooks ----
    bool pdfControllerDidFailToScrollToNextPage(PVViewController *controller, bool animated) override;
    bool pdfControllerDidFailToScrollToPreviousPage(PVViewController *controller, bool animated) override;
    void pdfControllerDidChangeDocument(PVViewController *controller) override;
    bool pdfControllerShouldShowDocument(PVViewController *controller, const std::shared_ptr<PVDocument> &document) override;
    void pdfControllerDidMakeThumbnailController(PVViewController *controller, PVThumbnailViewController *grid) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    virtual void layoutEmbeddedScreen();

private:
    QPointer<PVViewController> m_pdfController;
    PVDocumentList m_documents;
    PVMultiDocumentViewControllerDelegate *m_delegate = nullptr;
    bool m_automaticPersistence = false;
    QString m_statePersistanceKey = QStringLiteral("kPVMultiDocumentsPersistKey");
    bool m_changeDocumentOnTapPageEndMargin = false;
    bool m_multiDocumentThumbnails = false;
    bool m_showTitle = true;
    QHash<QString, PVViewState> m_viewStates;
};
