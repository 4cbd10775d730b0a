#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class PVViewController;

// The label over the bottom of the pages that says where the reader stands: "4 of 36", "4-5 of
// 36" for a pair, with the page's own label in front where the document names its pages
// ("iv (4 of 36)"). It sizes itself, centres horizontally in its superview and keeps its frame's
// y as its top. Main thread only.
class PVPageLabelView : public QWidget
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<PVViewController> m_pdfController;
    QLabel *m_label = nullptr;
    double m_top = 0;
};
