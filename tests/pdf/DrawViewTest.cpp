/*
 * Feeds hand-made mouse, touch and pen events straight to a shown PVDrawView and checks the
 * strokes it records. drawStroke turns one list of points into a press, moves and a release, going
 * through drawTouch for a finger and through its own lambda for mouse and pen, so one test body
 * runs unchanged for each DrawInput. The fixture gives every test a new view, but within a test
 * the steps build on each other: recorded actions, undo state and the chosen tool carry over from
 * stroke to stroke.
 */
#include "pdfreader/Drawing/PVDrawView.h"

#include "support/TestAppHome.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>

#include <gtest/gtest.h>

namespace {

enum class DrawInput { Mouse, Touch, Tablet };

const char *drawInputName(DrawInput input)
{
    switch (input) {
    case DrawInput::Mouse: return "mouse";
    case DrawInput::Touch: return "touch";
    case DrawInput::Tablet: return "tablet";
    }
    return "";
}

const QPointingDevice *drawTouchDevice()
{
    // Static because an event keeps a pointer to its device, which therefore has to outlive it.
    // Its id differs from the pen's, so Qt sees two separate devices.
    static const QPointingDevice device(QStringLiteral("test touch screen"), 4243, QInputDevice::DeviceType::TouchScreen,
                                        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    return &device;
}

// One touch event of the fingers at their points (id = place in the list), accepted by the view.
void drawTouch(QWidget *view, QEvent::Type type, QEventPoint::State state, const QList<QPointF> &fingers)
{
    QList<QEventPoint> points;
    // A finger is followed across events by its id, so callers have to list the fingers in the
    // same order in begin, update and end.
    for (qsizetype i = 0; i < fingers.size(); ++i)
        points << QEventPoint(int(i), state, fingers.at(i), view->mapToGlobal(fingers.at(i)));
    QTouchEvent event(type, drawTouchDevice(), Qt::NoModifier, points);
    // sendEvent delivers before it returns, so the event can live on the stack and its accepted
    // flag can be read right after.
    QApplication::sendEvent(view, &event);
    EXPECT_TRUE(event.isAccepted());
}

const QPointingDevice *drawPenDevice()
{
    static const QPointingDevice device(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return &device;
}

// Sends one stroke through the points as a person would with the input (press, moves, release);
// every event is handed over as the window system would and must come back accepted.
void drawStroke(QWidget *view, DrawInput input, const QList<QPointF> &points)
{
    ASSERT_FALSE(points.isEmpty());
    if (input == DrawInput::Touch) {
        drawTouch(view, QEvent::TouchBegin, QEventPoint::Pressed, {points.first()});
        // Starts at 1 because the press already carried the first point. A tap, a list of one
        // point, is thus a press and a release with no move between them.
        for (qsizetype i = 1; i < points.size(); ++i)
            drawTouch(view, QEvent::TouchUpdate, QEventPoint::Updated, {points.at(i)});
        drawTouch(view, QEvent::TouchEnd, QEventPoint::Released, {points.last()});
        return;
    }
    auto send = [&](QEvent::Type type, const QPointF &point, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF global = view->mapToGlobal(point);
        if (input == DrawInput::Mouse) {
            QMouseEvent event(type, point, point, global, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
            EXPECT_TRUE(event.isAccepted());
        } else {
            // Callers of send name mouse event types for the pen too; they are translated here,
            // and whatever is neither press nor move becomes a release.
            const QEvent::Type tabletType = type == QEvent::MouseButtonPress  ? QEvent::TabletPress
                                            : type == QEvent::MouseMove       ? QEvent::TabletMove
                                                                              : QEvent::TabletRelease;
            QTabletEvent event(tabletType, drawPenDevice(), point, global, 0.7, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
            QApplication::sendEvent(view, &event);
            EXPECT_TRUE(event.isAccepted());
        }
    };
    // As Qt reports a drag, the press and release name the button that changed, while a move names
    // none and only lists the left button as held.
    send(QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
    for (qsizetype i = 1; i < points.size(); ++i)
        send(QEvent::MouseMove, points.at(i), Qt::NoButton, Qt::LeftButton);
    // The release repeats the last point, so n points make n + 1 events. The view must not record
    // that point twice: the wave of 100 points below is expected back as 100.
    send(QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
}

// Points 2.5 apart on a sine of height 30. With 100 points and the default origin, x runs from 20
// to 267.5 and y stays within 70 to 130, inside the 400 by 300 view of the fixture.
QList<QPointF> drawWave(int count, const QPointF &origin = QPointF(20, 100))
{
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points << origin + QPointF(i * 2.5, 30 * std::sin(i / 8.0));
    return points;
}

class DrawViewFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the view exists only while the
        // test home is set up.
        TestAppHomeFixture::SetUp();
        view = std::make_unique<PVDrawView>();
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        TestAppHomeFixture::TearDown();
    }
    std::unique_ptr<PVDrawView> view;
};

class DrawViewInputs : public DrawViewFixture, public ::testing::WithParamInterface<DrawInput>
{
};

} // namespace

TEST_P(DrawViewInputs, TapsShapesUndoRedoScaleAndSmoothingAlikeFromEveryInput)
{
    const DrawInput input = GetParam();
    SCOPED_TRACE(drawInputName(input));
    int began = 0;
    QList<PVDrawActionRef> told;
    QObject::connect(view.get(), &PVDrawView::drawViewDidBeginDrawing, [&](PVDrawView *) { ++began; });
    QObject::connect(view.get(), &PVDrawView::drawViewDidChange, [&](PVDrawView *, const PVDrawActionRef &action) { told << action; });

    // An ink tap is a dot; a line or rectangle tap is nothing.
    drawStroke(view.get(), input, {QPointF(50, 50)});
    ASSERT_EQ(view->actionList().size(), 1);
    EXPECT_EQ(view->actionList().first()->points().size(), 1);
    EXPECT_FALSE(view->actionList().first()->path().isEmpty());
    EXPECT_TRUE(view->hasChanges());
    // Neither tap may add to the list, so the size stays at the 1 left by the ink dot. Both still
    // count as begun strokes in the total at the end.
    for (const quint64 type : {quint64(PVAnnotationTypeLine), quint64(PVAnnotationTypeShape)}) {
        view->setAnnotationType(type);
        view->setShapeType(1);
        drawStroke(view.get(), input, {QPointF(80, 80)});
        EXPECT_EQ(view->actionList().size(), 1) << type;
    }

    // A rectangle dragged up and to the left lies between its two points.
    view->setAnnotationType(PVAnnotationTypeShape);
    view->setShapeType(1);
    // The middle point is dropped: a shape keeps only its first and last point. From (200, 200) to
    // (120, 140) the normalized box starts at (120, 140) and is 80 wide and 60 high.
    drawStroke(view.get(), input, {QPointF(200, 200), QPointF(170, 170), QPointF(120, 140)});
    ASSERT_EQ(view->actionList().size(), 2);
    const PVDrawActionRef rectangle = view->actionList().last();
    EXPECT_EQ(rectangle->points(), QList<QPointF>({QPointF(200, 200), QPointF(120, 140)}));
    EXPECT_EQ(rectangle->path().boundingRect(), QRectF(120, 140, 80, 60));

    // Undo, undo, a new stroke: nothing left to redo.
    view->setAnnotationType(PVAnnotationTypeInk);
    // The list holds the dot and the rectangle, so two undos succeed and the third has nothing
    // left to take back.
    EXPECT_TRUE(view->undo());
    EXPECT_TRUE(view->undo());
    EXPECT_FALSE(view->undo());
    EXPECT_TRUE(view->canRedo());
    const qsizetype toldBefore = told.size();
    EXPECT_TRUE(view->redo());
    EXPECT_EQ(told.size(), toldBefore + 1);
    // Undone again so that something is waiting to be redone when the next stroke arrives;
    // otherwise the canRedo check after it would prove nothing.
    EXPECT_TRUE(view->undo());
    drawStroke(view.get(), input, {QPointF(10, 10), QPointF(30, 30)});
    EXPECT_FALSE(view->canRedo());
    EXPECT_EQ(view->actionList().size(), 1);

    // Scale 2, width 3: shown 6 wide while drawing, recorded as 3.
    view->setScale(2);
    view->setLineWidth(3);
    double liveWidth = 0;
    // The live width is read from inside the signal, while the stroke is in progress. The
    // connection is cut after this one stroke so that later ones don't overwrite the value.
    const auto watch = QObject::connect(view.get(), &PVDrawView::drawViewDidBeginDrawing, [&](PVDrawView *drawing) {
        liveWidth = drawing->liveLineWidth();
    });
    drawStroke(view.get(), input, {QPointF(40, 250), QPointF(120, 250)});
    QObject::disconnect(watch);
    EXPECT_EQ(liveWidth, 6);
    EXPECT_EQ(view->actionList().last()->lineWidth(), 3);
    view->setScale(1);

    // 100 points: translucent ends as the polyline through them, opaque as the smoothed path.
    const QList<QPointF> wave = drawWave(100);
    view->setStrokeColor(QColor::fromRgbF(1, 0, 0, 0.5));
    drawStroke(view.get(), input, wave);
    const PVDrawActionRef translucent = view->actionList().last();
    EXPECT_EQ(translucent->points().size(), 100);
    // A polyline of 100 points has 100 path elements: one move and 99 lines.
    EXPECT_EQ(translucent->path().elementCount(), 100);
    // QColor stores alpha as a 16-bit integer, so 0.5 comes back slightly off and needs a
    // tolerance.
    EXPECT_NEAR(translucent->strokeColor().alphaF(), 0.5, 0.001);
    view->setStrokeColor(Qt::red);
    drawStroke(view.get(), input, wave);
    const PVDrawActionRef opaque = view->actionList().last();
    EXPECT_EQ(opaque->path().elementCount(), PVDrawView::splinePathFromPoints(wave).elementCount());
    // Makes the check above meaningful: if the smoothed path also had 100 elements, it could not
    // be told from the polyline by its count.
    EXPECT_NE(opaque->path().elementCount(), 100);
    // One for each stroke sent: the dot, two taps that left nothing, the rectangle, the stroke
    // after undo, the scaled line and two waves.
    EXPECT_EQ(began, 8);
}

// The lambda's result becomes part of the test name, so each input needs a distinct, non-empty
// name of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, DrawViewInputs, ::testing::Values(DrawInput::Mouse, DrawInput::Touch, DrawInput::Tablet),
                         [](const ::testing::TestParamInfo<DrawInput> &input) { return std::string(drawInputName(input.param)); });

TEST_F(DrawViewFixture, TwoFingersDrawNothingAndTheFinishedStrokesShowWhereDrawn)
{
    // The view still has to accept these events, which drawTouch checks, even though no stroke may
    // come of them.
    drawTouch(view.get(), QEvent::TouchBegin, QEventPoint::Pressed, {QPointF(50, 50), QPointF(150, 150)});
    drawTouch(view.get(), QEvent::TouchUpdate, QEventPoint::Updated, {QPointF(80, 80), QPointF(180, 180)});
    drawTouch(view.get(), QEvent::TouchEnd, QEventPoint::Released, {QPointF(80, 80), QPointF(180, 180)});
    EXPECT_TRUE(view->actionList().isEmpty());
    EXPECT_FALSE(view->hasChanges());

    // At width 4 the line at y 150 covers about 148 to 152, so the pixel probed at (200, 150) lies
    // well inside it and the one at y 100 far outside.
    view->setLineWidth(4);
    drawStroke(view.get(), DrawInput::Mouse, {QPointF(20, 150), QPointF(200, 150), QPointF(380, 150)});
    const QImage shown = view->grab().toImage();
    auto red = [&](int x, int y) {
        const QColor pixel = shown.pixelColor(x, y);
        return pixel.alpha() > 128 && pixel.red() > 200 && pixel.green() < 80;
    };
    EXPECT_TRUE(red(200, 150));
    EXPECT_FALSE(red(200, 100));
    view->undo();
    // Needs a new grab, since shown is a picture taken before the undo. There is no limit on green
    // here, so an opaque white pixel would fail the check as well as a red one.
    EXPECT_FALSE([&] {
        const QColor pixel = view->grab().toImage().pixelColor(200, 150);
        return pixel.alpha() > 128 && pixel.red() > 200;
    }());
}
