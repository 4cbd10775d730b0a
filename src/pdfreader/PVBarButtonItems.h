#pragma once

#include "pdfreader/Controller/PVContainerViewController.h"
#include "pdfreader/PVBarButtonItem.h"

#include <functional>

class QWidgetAction;

class PVBrightnessViewController;

// The reader's close button: takes the reader off its navigation stack (or closes it when it
// stands alone). Not offered when the reader is the root screen of the app's first window.
class PVCloseBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVCloseBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QString actionName() const override;
    int itemStyle() const override { return 1; }
    bool isAvailable() const override;
    void updateBarButtonItem() override { setEnabled(true); }
    // A tap closes what is open, then the reader.
    void closeReader();
};

// The More button: a sheet of the reader's additional items that are available, each one
// presenting its own screen from the More button.
class PVMoreBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVMoreBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    // The sheet closes itself.
    void dismissAnimated(bool animated) override { Q_UNUSED(animated); }
    void didDismiss() override;

private:
    bool m_sheetDismissing = false;
};

// The brightness button: the brightness slider screen, always as a popover.
class PVBrightnessBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVBrightnessBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QString actionName() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    // Runs with each new brightness screen before it shows.
    void setBrightnessControllerCustomizationBlock(std::function<void(PVBrightnessViewController *)> block)
    {
        m_customization = std::move(block);
    }

private:
    std::function<void(PVBrightnessViewController *)> m_customization;
};

// The search button: the search screen over the reader's document, the reader as its delegate.
class PVSearchBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVSearchBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QString actionName() const override;
    bool isAvailable() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
};

class PVContainerViewController;

// The outline button: the outline and the bookmarks in one container screen (the outline only
// while the document has one), switched by the container's segments; the last tab chosen comes
// back on the next tap.
class PVOutlineBarButtonItem : public PVBarButtonItem, public PVContainerViewControllerDelegate
{
    Q_OBJECT
public:
    explicit PVOutlineBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QString actionName() const override;
    bool isAvailable() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    quint64 lastSelectedIndex() const { return m_lastSelectedIndex; }
    void containerViewControllerDidUpdateSelectedIndex(PVContainerViewController *container, quint64 index) override;

private:
    quint64 m_lastSelectedIndex = 0;
};

class OVClockTimer;

// The bookmark button: a tap marks the page shown, or takes every bookmark off the pages shown
// when one of them has one (both pages of a spread); its picture and name ("Add Bookmark",
// "Remove Bookmark") follow the pages shown a moment after each page change. With taps opening
// the list instead, it presents the bookmark list. Offered in page view while the document keeps
// bookmarks. A tap while its list shows in a popover only closes the list.
class PVBookmarkBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVBookmarkBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    ~PVBookmarkBarButtonItem() override;

    QIcon image() const override;
    QString actionName() const override;
    bool isAvailable() const override;
    bool isLongPressActionAvailable() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    void handleAction(QWidget *sender, bool isLongPress) override;
    void updateBarButtonItem() override;

    bool tapChangesBookmarkStatus() const { return m_tapChangesBookmarkStatus; }
    void setTapChangesBookmarkStatus(bool changes);
    bool showBookmarkControllerOnLongPress() const { return m_showBookmarkControllerOnLongPress; }
    void setShowBookmarkControllerOnLongPress(bool show) { m_showBookmarkControllerOnLongPress = show; }
    // The first page shown that has a bookmark.
    std::optional<quint64> bookmarkNumberForVisiblePages() const;
    // Refreshes picture and name when the pages shown changed from marked to unmarked or back.
    void updateBarButtonItemIfStateChanged();

private:
    void refresh();

    bool m_tapChangesBookmarkStatus = true;
    bool m_showBookmarkControllerOnLongPress = false;
    mutable bool m_lastShownBookmarked = false;
    mutable bool m_imageRan = false;
    bool m_updating = false;
    OVClockTimer *m_refreshTimer = nullptr;
};

#include "ui/OVSegmentedControl.h"

// A segmented control that shows another image on its selected segment: each segment keeps a
// normal and a selected image (none: the segment keeps what it shows).
class PVSegmentedControl : public OVSegmentedControl
{
    Q_OBJECT
public:
    explicit PVSegmentedControl(const QStringList &titles = {}, QWidget *parent = nullptr);

    void insertSegmentWithImage(const QImage &image, int index);
    void insertSegmentWithTitle(const QString &title, int index);
    void setImage(const QImage &image, int index);
    QImage imageForSegment(int index) const { return m_normalImages.value(index); }
    void setSelectedImage(const QImage &image, int index);
    QImage selectedImageForSegment(int index) const { return m_selectedImages.value(index); }
    // Chooses a segment as a program does (no change is reported) and shows its images.
    void selectSegment(int index);
    qsizetype imageListsLength() const { return std::min(m_normalImages.size(), m_selectedImages.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyImages();

    QList<QImage> m_normalImages;
    QList<QImage> m_selectedImages;
    int m_appliedIndex = -2;
};

// The view-mode switch: two segments, the page and the grid, that switch the reader between its
// pages and its thumbnails. Offered while the document can be read.
class PVViewModeBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVViewModeBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    ~PVViewModeBarButtonItem() override;

    bool isAvailable() const override;
    void updateBarButtonItem() override;
    PVSegmentedControl *viewModeSegment();
    // The item as it stands in a bar: the switch.
    QWidgetAction *customViewAction();

private:
    QPointer<PVSegmentedControl> m_segment;
    QWidgetAction *m_action = nullptr;
};
