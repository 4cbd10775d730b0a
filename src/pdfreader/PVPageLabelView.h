#pragma once

#include "pdfreader/Views/PVGradientView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class PVViewController;
class QToolButton;

// The label over the bottom of the pages that says where the reader stands: "4 of 36", "4-5 of
// 36" for a pair, with the page's own label in front where the document names its pages
// ("iv (4 of 36)"). It sizes itself, centres horizontally in its superview and keeps its frame's
// y as its top. It can carry a button beside the text that opens the grid of thumbnails. Main
// thread only.
class PVPageLabelView : public PVGradientView
{
    Q_OBJECT
public:
    explicit PVPageLabelView(QWidget *parent = nullptr);
    void setPdfController(PVViewController *controller);
    PVViewController *pdfController() const { return m_pdfController; }
    void updateAnimated(bool animated);
    // The frame's top, before the label sizes and centres itself.
    void placeWithTop(double top);
    QLabel *label() const { return m_label; }
    static QString textForPage(PVViewController *controller);
    bool showThumbnailGridButton() const { return m_showThumbnailGridButton; }
    void setShowThumbnailGridButton(bool show);
    // Made on first need, kept when turned off.
    QToolButton *thumbnailButton() const { return m_thumbnailButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<PVViewController> m_pdfController;
    QLabel *m_label = nullptr;
    double m_top = 0;
    bool m_showThumbnailGridButton = false;
    QToolButton *m_thumbnailButton = nullptr;
};
