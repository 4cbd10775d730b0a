#pragma once

#include "documentation/screens/list/OVDocumentListConfiguration.h"

#include "ui/OVCollectionViewCell.h"

#include <QPointer>
#include <QTimer>

class OVDocumentContentListView;

// One row of the document list (the grid screen's list layout and the download list): the screen
// fills document, index path, icon and delegate, then asks for updateConfiguration(); the row
// makes its content view from the first configuration and hands every later one to the same
// view, so a reused row keeps its view. It carries the row's background in the theme's
// "tableDocumentBackgroundColor" ("tableDocumentSelectedItemColor" while selected) and a long
// press (held 0.5 s, or the context-menu click) that asks the delegate for the context menu;
// the download list's rows have none. In a collection view, taps and long presses are the view's.
// Main thread.
class OVDocumentViewListCell : public OVCollectionViewCell
{
    Q_OBJECT
public:
    explicit OVDocumentViewListCell(QWidget *parent = nullptr);
    ~OVDocumentViewListCell() override;

    // The row's document while its context holds it (null once a save deleted it).
    Document *document() const { return m_document.live(); }
    void setDocument(Document *document) { m_document = OVListedDocument(document); }
    std::optional<OVIndexPath> indexPath() const { return m_indexPath; }
    void setIndexPath(const std::optional<OVIndexPath> &indexPath) { m_indexPath = indexPath; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    OVDocumentViewListCellDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVDocumentViewListCellDelegate *delegate) { m_delegate = delegate; }
    std::optional<bool> isDocumentDownloadViewController() const { return m_isDocumentDownloadViewController; }
    void setIsDocumentDownloadViewController(std::optional<bool> value) { m_isDocumentDownloadViewController = value; }
    // The download list keeps the row's selection here; the row's look does not depend on it.
    bool isSelect() const { return m_isSelect; }
    void setIsSelect(bool select) { m_isSelect = select; }
    void setSelected(bool selected) override;
    // A view at the row's trailing edge (the grid's info button), vertically centred; the row
    // owns it from then on.
    void setAccessoryView(QWidget *view);
    QWidget *accessoryView() const { return m_accessoryView; }
    // Whether the row answers a long press (never in the download list).
    bool hasLongPressGestureRecognizer() const { return m_longPressEnabled; }

    void updateConfiguration();
    OVDocumentContentListView *contentView() const { return m_contentView; }
    void applyBackground();
    void applyTint();
    void longPressWithGesture();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OVListedDocument m_document;
    std::optional<OVIndexPath> m_indexPath;
    QIcon m_icon;
    OVDocumentViewListCellDelegate *m_delegate = nullptr;
    std::optional<bool> m_isDocumentDownloadViewController;
    bool m_isSelect = false;
    QPointer<QWidget> m_accessoryView;
    bool m_longPressEnabled = false;
    QColor m_background;
    QColor m_selectedBackground;
    QTimer m_longPressTimer;
    QPoint m_pressPosition;
    QPointer<OVDocumentContentListView> m_contentView;
    int m_observerToken = 0;
};
