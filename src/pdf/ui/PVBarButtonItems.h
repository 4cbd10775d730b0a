#pragma once

#include "pdf/ui/Controller/PVContainerViewController.h"
#include "pdf/ui/PVBarButtonItem.h"

#include <functional>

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
