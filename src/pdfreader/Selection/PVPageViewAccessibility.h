#pragma once

#include <QAccessibleWidget>
#include <QPointF>
#include <QRectF>
#include <QString>

class PVPageView;

// What a screen reader gets of a page: the page's text as one value, the text line under a point
// with its frame on the screen, and page turns for its scroll gesture. Main thread only.
class PVPageViewAccessibility
{
public:
    // The index of the page's text line under the point (view coordinates), or -1.
    static qsizetype lineNumberForPoint(PVPageView *pageView, const QPointF &viewPoint);
    static QString contentForLine(PVPageView *pageView, qsizetype line);
    // In global (screen) coordinates.
    static QRect frameForLine(PVPageView *pageView, qsizetype line);
    // The page's text with its line breaks as spaces.
    static QString pageContent(PVPageView *pageView);
    // The controls go; the next page for "next", the previous one for every other direction.
    static bool scroll(PVPageView *pageView, bool next);
    // Makes the page views answer the platform's accessibility through the interface below.
    static void install();
};

class PVPageViewAccessibleInterface : public QAccessibleWidget
{
public:
    explicit PVPageViewAccessibleInterface(PVPageView *pageView);
    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
};
