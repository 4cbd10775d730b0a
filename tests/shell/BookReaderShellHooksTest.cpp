/*
 * Checks that the quote card, once the shell has filled its seams, takes photos through whatever
 * camera the Transfer Area's factory supplies. A fake camera with a chosen authorization status
 * stands in for the device and delivers a plain magenta picture. The test opens the photo menu by
 * mouse events, first while access is restricted and then while it is authorized, and follows the
 * picture into the card's data source. The factory and the card's camera are set through static
 * calls, so the fixture clears both after each test.
 */
#include "epub/model/BRBook.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderQuoteShare.h"
#include "shell/OVAppRoot.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/area/screens/OVTransferCamera.h"
#include "ui/OVNavigationController.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A camera the crew may or may not use; its capture screen hands over one photo on the next turn.
class BookReaderHooksCamera : public OVTransferCamera
{
public:
    explicit BookReaderHooksCamera(AuthorizationStatus status) : m_status(status) {}
    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestAccess(std::function<void(bool)> answer) override { answer(m_status == AuthorizationStatus::Authorized); }
    QWidget *createCaptureView(QWidget *parent, std::function<void(const QImage &)> captured, std::function<void()>) override
    {
        auto *view = new QWidget(parent);
        view->setObjectName(QStringLiteral("fakeCaptureView"));
        // The view is the timer's context object, so destroying it first cancels the delivery. The
        // callback is captured by value because it runs after this method has returned.
        QTimer::singleShot(0, view, [captured] {
            QImage photo(320, 240, QImage::Format_RGB32);
            photo.fill(Qt::magenta);
            captured(photo);
        });
        return view;
    }

private:
    AuthorizationStatus m_status;
};

class BookReaderShellHooks : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        OVTransferCamera::setFactory({});
        BookReaderQuoteShare::setCamera({});
        TestAppHomeFixture::TearDown();
    }
};

// Clicks the centre of the first strip item and returns the object names of the menu's actions in
// order, without separators. If the menu never shows, the list is empty and the caller's
// comparison fails.
QStringList hooksPhotoMenu(BookReaderQuoteShare *quote)
{
    QWidget *item = quote->stripItems().first();
    const QPointF at = QRectF(item->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, item->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(item, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, item->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(item, &release);
    QStringList names;
    if (!TestWait::until([&] { return quote->photoMenu() && quote->photoMenu()->isVisible(); }))
        return names;
    for (QAction *action : quote->photoMenu()->actions())
        if (!action->isSeparator())
            names << action->objectName();
    return names;
}

// The shell gives the quote card the Transfer Area's camera: Take Photo only while it may be
// used, and its photo becomes the card's first background once the capture sheet has gone.
TEST_F(BookReaderShellHooks, TheQuoteCardTakesPhotosWithTheTransferAreasCamera)
{
    OVAppRoot::fillSeams();
    auto status = OVTransferCamera::AuthorizationStatus::Restricted;
    // The lambda reads status by reference at each call, so the later switch to Authorized reaches
    // cameras built after it.
    OVTransferCamera::setFactory([&] { return std::make_unique<BookReaderHooksCamera>(status); });
    BookReaderConfig config(QStringLiteral("hooks-quote"));
    BookReader reader;
    auto *quote = new BookReaderQuoteShare(QStringLiteral("A passage"), &config, &reader, std::make_shared<BRBook>());
    OVNavigationController navigation(quote);
    navigation.resize(404, 620);
    navigation.show();
    ASSERT_TRUE(TestWait::until([&] { return quote->stripItems().size() == 9; }));

    EXPECT_EQ(hooksPhotoMenu(quote), (QStringList{"chooseExistingItem", "photoCancelItem"}));
    quote->photoMenu()->close();

    status = OVTransferCamera::AuthorizationStatus::Authorized;
    const QStringList items = hooksPhotoMenu(quote);
    ASSERT_EQ(items, (QStringList{"takePhotoItem", "chooseExistingItem", "photoCancelItem"}));
    // The assertion above guarantees that the first action is takePhotoItem.
    QMenu *menu = quote->photoMenu();
    menu->actions().first()->trigger();
    menu->close();
    ASSERT_TRUE(TestWait::until([&] { return quote->dataSource.size() == 9; }));
    // Strip item 0 opens the photo menu, so selected index 1 goes with data source entry 0.
    EXPECT_EQ(quote->selectedIndex, 1);
    // The point (200, 200) lies inside the 320 by 240 photo.
    EXPECT_EQ(quote->dataSource.first().image.pixelColor(200, 200), QColor(Qt::magenta));
    EXPECT_TRUE(TestWait::until([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("bookReaderCameraSheet") && widget->isVisible())
                return false;
        return true;
    }));
}

}
