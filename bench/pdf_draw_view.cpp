// A 5,000-point ink stroke drawn through the draw view (mouse events, the live stroke as a path,
// a repaint every 16 points as a display would ask for frames, the stroke finished into its
// cached image), against plain QPainter drawing the same polyline on a bare widget with the
// same repaints.
#include "pdfreader/Drawing/PVDrawView.h"
#include "support/BenchAppHome.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kDrawViewPoints = 5000;
constexpr int kDrawViewFrameEvery = 16;

// A wavy line across the view and back, as a hand writes.
QPointF drawViewPoint(int i)
{
    const double t = double(i) / kDrawViewPoints;
    return QPointF(40 + 940 * (0.5 - 0.5 * std::cos(t * 6 * M_PI)), 80 + 600 * t + 30 * std::sin(t * 120));
}

void drawViewSend(QWidget *view, QEvent::Type type, const QPointF &at)
{
    QMouseEvent event(type, at, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

void BM_PVDrawView5000PointStroke(benchmark::State &state)
{
    PVDrawView view;
    view.resize(1024, 768);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        drawViewSend(&view, QEvent::MouseButtonPress, drawViewPoint(0));
        for (int i = 1; i < kDrawViewPoints; ++i) {
            drawViewSend(&view, QEvent::MouseMove, drawViewPoint(i));
            if (i % kDrawViewFrameEvery == 0)
                view.repaint();
        }
        drawViewSend(&view, QEvent::MouseButtonRelease, drawViewPoint(kDrawViewPoints - 1));
        view.repaint();
        state.PauseTiming();
        view.undo();
        view.clearRedo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDrawViewPoints);
}

class DrawViewBareWidget : public QWidget
{
public:
    QPolygonF points;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(points);
    }
};

void BM_QPainterBarePolyline5000Points(benchmark::State &state)
{
    DrawViewBareWidget widget;
    widget.resize(1024, 768);
    widget.show();
    QApplication::processEvents();
    for (auto _ : state) {
        widget.points.clear();
        for (int i = 0; i < kDrawViewPoints; ++i) {
            widget.points.append(drawViewPoint(i));
            if (i % kDrawViewFrameEvery == 0)
                widget.repaint();
        }
        widget.repaint();
    }
    state.SetItemsProcessed(state.iterations() * kDrawViewPoints);
}

}

BENCHMARK(BM_PVDrawView5000PointStroke)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_QPainterBarePolyline5000Points)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
