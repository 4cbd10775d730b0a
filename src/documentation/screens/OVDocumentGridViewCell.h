#pragma once

#include "documentation/screens/OVListedDocument.h"
#include "ui/OVCollectionViewCell.h"

#include <QIcon>
#include <QPointer>
#include <functional>

class Document;
class OVCircularProgressView;
class OVSynchronizeModule;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// What a tile asks of the grid that shows it.
class OVDocumentViewGridCellDelegate
{
public:
    virtual ~OVDocumentViewGridCellDelegate() = default;
    virtual void confirmDocument(Document *document, int index) = 0;
    virtual void showContextMenu(Document *document, int index) = 0;
    virtual void showDetail(Document *document) = 0;
};

// The tile of one document in the document grid: icon and title, and the marks of its state: a
// badge for a new document, a star for a favourite, a ring while its newest version downloads,
// half opacity while that version is not on the device, a confirm button while a read
// confirmation is due (in the warning style once overdue), a stripe in the colour of its
// priority. Tiles are reused for other documents as the grid scrolls: every configuration
// resets every mark before it sets those of the new document, so no mark of the previous one
// stays. The ring follows the documentation module's item progress, which the module announces
// on the thread that set it; the tile reacts on the main thread only. Taps and long presses on
// the tile are the collection view's, which reports them to the grid. Main thread only.
class OVDocumentGridViewCell : public OVCollectionViewCell
{
    Q_OBJECT
public:
    explicit OVDocumentGridViewCell(QWidget *parent = nullptr);
    ~OVDocumentGridViewCell() override;

    // The documentation's synchronisation module the rings follow (set once by the app; none: no
    // ring follows a download).
    static void setProgressSource(std::function<OVSynchronizeModule *()> source);
    // The confirm button's title on tiles and list rows alike: the configured
    // "confirmButtonTitle" looked up as a localisation key, "Confirm" when none is configured,
    // in upper case.
    static QString confirmButtonTitle();

    // The tile's document while its context holds it (null once a save deleted it).
    Document *document() const { return m_document.live(); }
    // Its place in the grid now (the collection view's, which follows moves without a reconfigure).
    int index() const { return collectionView() ? itemIndex() : m_index; }
    OVDocumentViewGridCellDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVDocumentViewGridCellDelegate *delegate) { m_delegate = delegate; }
    // Shows the document at the position; null empties the tile.
    void configure(Document *document, int index, const QIcon &icon);
    // Marks the tile from its document's current state.
    void refreshContent();
    bool isConfirmationOverdue() const;

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *iconImageView() const { return m_iconImageView; }
    QLabel *iconBadgeImageView() const { return m_iconBadgeImageView; }
    QLabel *favoriteImageView() const { return m_favoriteImageView; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QToolButton *infoButton() const { return m_infoButton; }
    OVCircularProgressView *downloadProgressView() const { return m_downloadProgressView; }
    QWidget *borderView() const { return m_borderView; }
    // The opacity of icon, badge and title (1 downloaded, 0.5 otherwise).
    qreal contentOpacity() const { return m_contentOpacity; }
    // The ring follows the download progress now.
    bool isFollowingProgress() const;

    // Tiles waiting for their refresh after a download finished are refreshed at most ten per
    // pass of refreshInterval, so that a burst of finished downloads does not stall scrolling.
    static constexpr int maxRefreshesPerPass = 10;
    static constexpr int refreshIntervalMs = 100;
    void enqueueRefreshAfterDownload();
    static int pendingRefreshCount();
    // Test hook: told the number of tiles each pass refreshed.
    static void setRefreshPassObserver(std::function<void(int)> observer);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void resetMarks();
    void itemProgressDidChange(double progress);
    // The display link's step: the ring takes the module's progress now; it stops at 1.
    void updateProgressBar();
    void configureProgressBar();
    void applyTheme();
    void layoutViews();
    static void processPendingRefreshes();

    OVListedDocument m_document; // not owned: the grid configures the tile anew on every reload
    int m_index = -1;
    OVDocumentViewGridCellDelegate *m_delegate = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_iconImageView = nullptr;
    QLabel *m_iconBadgeImageView = nullptr;
    QLabel *m_favoriteImageView = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QToolButton *m_infoButton = nullptr;
    OVCircularProgressView *m_downloadProgressView = nullptr;
    QWidget *m_borderView = nullptr;
    QIcon m_icon;
    qreal m_contentOpacity = 1.0;
    // Runs while the ring follows a download (the display's 16 ms).
    QTimer *m_displayLink = nullptr;
    // What the confirm button was last styled for (the style sheet is costly to set).
    const void *m_confirmStyleTheme = nullptr;
    int m_confirmStyleFlags = -1;
};
