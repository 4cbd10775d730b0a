#pragma once

#include <QIconEngine>

#include <memory>

// The app's icons from its SVG files. The file is read once, when the icon is first drawn or
// measured, and its renderings are kept per size and mode; an icon made and never shown costs
// nothing but its path. A size drawn once is kept on disk (OVKeptDrawing), and so is the file's
// own size once the icon is measured: later starts read them back without reading the file, and
// a first start reads those the build prepared for it (OVKeptDrawing::preparedFolder()). (Qt's
// own SVG icon engine, a plug-in loaded on the first icon, reads the file once to check it when
// the icon is made and again for every size drawn.) Icons of other modes than normal and active
// get the style's generated look, as Qt's icons do. GUI thread.
class OVSvgIconEngine : public QIconEngine
{
public:
    explicit OVSvgIconEngine(const QString &path);
    ~OVSvgIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override;

private:
    struct Source;
    std::shared_ptr<Source> m_source;
};
