#pragma once

#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVGradientView.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class OVActivityIndicatorView;

// The document's title over the top of the pages, on a dark plate: plain text always (a title
// comes from the file), cut to the width of the HUD less 18 margins, hidden without a valid,
// unlocked document. Main thread.
class PVDocumentLabelView : public PVGradientView
{
    Q_OBJECT
public:
    explicit PVDocumentLabelView(QWidget *parent = nullptr);
    void setPdfController(PVViewController *controller);
    PVViewController *pdfController() const;
    void updateAnimated(bool animated);
    // Centred horizontally with its middle at the given y.
    void placeWithCentreY(double y);
    QLabel *label() const { return m_label; }
    double labelMargin() const { return m_margin; }

private:
    QPointer<PVViewController> m_pdfController;
    QLabel *m_label = nullptr;
    double m_margin = 2;
    double m_centreY = 25;
    QString m_title;
};

// A label on a filled rounded rectangle (the grid cells' page numbers): a background colour set
// on it becomes the rectangle's colour, the label itself stays clear.
class PVRoundedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PVRoundedLabel(QWidget *parent = nullptr);
    QColor rectColor() const { return m_rectColor; }
    void setRectColor(const QColor &color);
    void setBackgroundColor(const QColor &color) { setRectColor(color); }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_rectColor = QColor(0, 0, 0, int(0.6 * 255));
    double m_cornerRadius = 10;
};

// The large grey text of an empty or loading list ("No Outline", "Loading..."), with a spinner
// at its left while activity shows (the label then 25 points wider).
class PVGrayBackgroundLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PVGrayBackgroundLabel(QWidget *parent = nullptr);
    static PVGrayBackgroundLabel *labelWithText(const QString &text, bool showActivity);
    bool showActivity() const { return m_showActivity; }
    void setShowActivity(bool show);
    QWidget *activityIndicator() const { return m_activity; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_showActivity = false;
    QWidget *m_activity = nullptr;
};
