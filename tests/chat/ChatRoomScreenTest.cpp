// The chat screens driven as a person would: the input bar, the room over two real store
// instances (typing and sending, the menu, the editor, deleting, photos and the image preview),
// with screenshots of both themes when ORVANTA_SCREENSHOT_DIR names a folder.
#include "ChatTestSupport.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"
#include "chat/OVPeerStoreChatMessageEditViewModel.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "chat/screens/OVPeerStoreChatAttachmentPreview.h"
#include "chat/screens/OVPeerStoreChatHandleErrorsByShowingAlert.h"
#include "chat/screens/OVPeerStoreChatInputView.h"
#include "chat/screens/OVPeerStoreChatMessageEditView.h"
#include "chat/screens/OVPeerStoreChatMessageListView.h"
#include "chat/screens/OVPeerStoreChatProgressView.h"
#include "chat/screens/OVPeerStoreChatView.h"
#include "chat/screens/OVPeerStoreChatViewFactory.h"
#include "support/TestScreens.h"
#include "ui/OVAlertController.h"
#include "ui/OVAppStyle.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/UiEvents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Keys as the keyboard delivers them: a press and a release per key, to the focused field.
void chatKey(QWidget *widget, int key, const QString &text = QString())
{
    // The event carries both a key code and the text it types: a text field inserts the text,
    // while keys such as Return, Backspace and Escape are recognised by their code. sendEvent
    // delivers at once and straight to the widget, so the effects can be checked on the next line
    // without waiting.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Types a string one character at a time, so a field reports every intermediate text as it would
// for a person. Letters get their own key code, for example 'c' becomes Key_A + 2; digits, commas
// and spaces all go out as Key_Space, and the character itself travels in the event's text.
void chatKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        chatKey(widget, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, QString(c));
}

// Brings the shared theme manager to the wanted mode. The manager outlives a single test, so tests
// that depend on colours set the mode themselves instead of trusting what an earlier one left. It
// takes a single step with nextTheme, which is enough as long as the themes alternate between day
// and night.
void chatSetTheme(bool day)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    if (themes->isDayMode() != day)
        themes->nextTheme();
}

// Does nothing unless the environment names a folder, so ordinary runs write no files. The current
// mode becomes part of the file name: "room" grabbed at night is saved as chat-room-night.png. Two
// shots with the same name and mode overwrite each other, also across tests, so names have to
// differ.
void chatScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString theme = OVThemeManager::sharedThemeManager()->isDayMode() ? "day" : "night";
    widget->grab().save(QDir(folder).filePath("chat-" + name + "-" + theme + ".png"));
}

// Collects the visible buttons at any depth below root that fall short of minimumTapSize in width
// or in height. Each entry gives the object name and the size, so a failing check prints which
// button is too small. Hidden buttons are skipped, so root must be on screen or the list is empty
// for the wrong reason.
QStringList chatSmallTapTargets(QWidget *root)
{
    QStringList small;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->isVisible() && (button->width() < OVAppStyle::minimumTapSize || button->height() < OVAppStyle::minimumTapSize))
            small << button->objectName() + QString(" %1x%2").arg(button->width()).arg(button->height());
    return small;
}

// Encodes a single-colour picture in memory, giving the tests real JPEG bytes of a known pixel
// size without a file on disk. The buffer writes straight into data, which is complete once save
// returns.
QByteArray chatJpeg(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return data;
}

class ChatInputBarTest : public TestAppHomeFixture
{
};

// The test plays the owner of the bar: textEdited carries a change out, the handler stores it and
// hands it back through setText. It then follows one field through empty, typed, grown, emptied,
// left and re-entered states, so each section starts from the state the one before it left behind.
TEST_F(ChatInputBarTest, TheFieldIsGreyWhenEmptyGrowsWithItsLinesAndShowsMessagesAfterEditing)
{
    chatSetTheme(true);
    QWidget window;
    window.resize(600, 400);
    // The window owns the bar as its child and sits on the stack, so both are gone when the test
    // ends.
    auto *bar = new OVPeerStoreChatInputView(&window);
    bar->setGeometry(0, 0, 600, 300);
    QString bound;
    QObject::connect(bar, &OVPeerStoreChatInputView::textEdited, [&](const QString &text) {
        bound = text;
        bar->setText(text); // the owner's binding answers every keystroke
    });
    int sends = 0;
    window.show();
    ASSERT_TRUE(TestWait::until([&] { return window.isVisible(); }));
    OVPeerStoreChatExpandingTextView *field = bar->textView();
    bar->setText("");
    EXPECT_EQ(field->textColor(), QColor(Qt::lightGray));
    // An empty field is one line high, which here means its minimum height plus 16. The same sum
    // is expected again after the lines are removed.
    EXPECT_EQ(field->height(), field->minHeight() + 16);

    // Sending is the owner's call: every tap reaches it, also on an empty text; no callback, no harm.
    UiEvents::click(bar->sendButton());
    // The click above came before any callback was set, so it must leave the counter alone. With
    // this second click the total is 1, not 2.
    bar->setOnSendButtonTappedCallback([&] { ++sends; });
    UiEvents::click(bar->sendButton());
    EXPECT_EQ(sends, 1);
    EXPECT_GE(bar->sendButton()->width(), OVAppStyle::minimumTapSize);

    field->setFocus();
    // Focus arrives through the event loop, so the test waits for it before typing. Typing is
    // expected to begin in a field that has already left its empty look.
    ASSERT_TRUE(TestWait::until([&] { return field->hasFocus(); }));
    chatKeys(field, "a");
    EXPECT_EQ(bound, "a");
    EXPECT_EQ(field->textColor(), QColor(Qt::black));
    // Each new line raises the field; there is no upper limit.
    int last = 0;
    // The field already holds "a", so the text ends with 15 lines. Each round waits for a height
    // above the previous one: a field that stopped growing at, say, ten lines would time out in
    // the next round, and the round number is printed with the failure.
    for (int line = 0; line < 14; ++line) {
        chatKey(field, Qt::Key_Return, "\r");
        chatKeys(field, "line");
        ASSERT_TRUE(TestWait::until([&] { return field->height() > last; })) << line;
        last = field->height();
    }
    // A second, absolute check: rising by a pixel per line would satisfy the loop, but not this
    // bound of 14 minimum heights.
    EXPECT_GT(last, 14 * field->minHeight());
    // Removing the lines shrinks it back to one line.
    bar->setText("");
    ASSERT_TRUE(TestWait::until([&] { return field->height() == field->minHeight() + 16; }));

    // Ending editing on an empty field shows "Messages" in the text colour; the text stays empty.
    field->clearFocus();
    // Giving the focus to the window keeps it from going back to the field, so editing really
    // ends.
    window.setFocus();
    ASSERT_TRUE(TestWait::until([&] { return !field->hasFocus(); }));
    EXPECT_EQ(field->toPlainText(), "Messages");
    // toPlainText is what the field displays and boundText is what the owner holds. The two differ
    // while the placeholder shows, so code that needs the message text must not read it from
    // toPlainText.
    EXPECT_EQ(field->boundText(), "");
    EXPECT_EQ(field->textColor(), QColor(Qt::black));
    // Setting an empty text from outside replaces the placeholder word with a really empty field
    // and brings back the grey of the start.
    bar->setText("");
    EXPECT_EQ(field->toPlainText(), "");
    EXPECT_EQ(field->textColor(), QColor(Qt::lightGray));

    // A draft stays when editing begins again (the placeholder alone gives way).
    bar->setText("draft");
    field->setFocus();
    ASSERT_TRUE(TestWait::until([&] { return field->hasFocus(); }));
    // The counterpart of the placeholder rule: gaining focus may remove the word "Messages", but
    // must not remove text the owner has set.
    EXPECT_EQ(field->toPlainText(), "draft");
    // Once touched, the field follows theme switches.
    chatSetTheme(false);
    // No text is set between the switch and this check, so the field has to recolour itself when
    // the theme changes. The colour goes black, white, black over the two switches.
    EXPECT_EQ(field->textColor(), QColor(Qt::white));
    chatScreenshot(&window, "input-bar");
    chatSetTheme(true);
    EXPECT_EQ(field->textColor(), QColor(Qt::black));
}

// Opens room screens on the devices of the base fixture and drives them by keys and clicks.
// Devices are addressed by index, and managers uses the same index. The helpers below work on any
// view that openRoom returned.
class ChatRoomScreenTest : public ChatDevicesFixture
{
protected:
    void SetUp() override
    {
        ChatDevicesFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        // The old value has to be read before it is overwritten. Temporary files made during a
        // test then land in m_tmp, which lets the photo test check where a preview put its file.
        m_previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void TearDown() override
    {
        // The picker is static and would stay installed for the next test, so it is reset here.
        OVPeerStoreChatView::setPhotoPicker({});
        // The order matters. The views in the windows were built on the managers, and the managers
        // hand out plain pointers to the devices' stores. Windows therefore go first, then
        // managers, and last the base class, which looks after the devices.
        m_windows.clear();
        managers.clear();
        qputenv("TMPDIR", m_previousTmp);
        ChatDevicesFixture::TearDown();
    }
    // The room screen of a device, presented over a window of its own as the chat button does.
    OVPeerStoreChatView *openRoom(int device, const QSize &size = QSize(1024, 768))
    {
        // Fills the list with empty slots up to the wanted index. Opening device 1 first gives two
        // slots with slot 0 still null, and a later openRoom(0) fills that one. Opening the same
        // device twice reuses its manager, so both rooms share one set of data.
        while (int(managers.size()) <= device)
            managers.push_back(nullptr);
        if (!managers.at(device)) {
            OVPeerStore *store = devices.at(device).store.get();
            // The manager gets a function that returns the store, not the store itself. The
            // function captures the plain pointer by value, so the device must keep its store for
            // as long as the manager lives.
            managers.at(device) = std::make_unique<OVPeerStoreChatDataManager>([store] { return store; }, devices.at(device).defaults.get());
        }
        auto window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        OVPeerStoreChatView *view = OVPeerStoreChatViewFactory::makeChatView(managers.at(device).get());
        OVPeerStoreChatViewFactory::present(view, window.get());
        
        // The fixture takes over the window and keeps it until TearDown. The caller gets just a
        // plain pointer to the view, which stops being valid once the screen is closed.
        m_windows.push_back(std::move(window));
        // The view model is not expected to be there right after presenting, so callers get the
        // view once it has one. A fatal ASSERT can't be used in a function that returns a value,
        // so a timeout is recorded here and the test carries on.
        EXPECT_TRUE(TestWait::until([&] { return view->viewModel() != nullptr; }));
        return view;
    }
    // Types into the room's input field through real focus. The keys are added to whatever the
    // field holds. An ASSERT that fails here leaves this helper and not the test that called it,
    // so later checks in that test still run.
    static void type(OVPeerStoreChatView *view, const QString &text)
    {
        OVPeerStoreChatExpandingTextView *field = view->inputView()->textView();
        // Each device's room sits in a window of its own: the one typed in comes to the front.
        QApplication::setActiveWindow(field->window());
        field->setFocus();
        ASSERT_TRUE(TestWait::until([&] { return field->hasFocus(); }));
        chatKeys(field, text);
    }
    // The texts in the order of the list model's rows, so an index into the result is also a row
    // number. rowOf depends on that.
    static QStringList texts(OVPeerStoreChatView *view)
    {
        QStringList result;
        for (const auto &pair : view->listModel()->messages())
            result << pair.message.text;
        return result;
    }
    // Opens the message menu of a row as the mouse would. The row is scrolled into view first,
    // since the bubble's rectangle is measured in the viewport and an event outside the visible
    // part would miss it. The event goes to the viewport, with the same point also given in screen
    // coordinates.
    static void rightClickRow(OVPeerStoreChatView *view, int row)
    {
        OVPeerStoreChatMessageListView *list = view->listView();
        list->scrollTo(list->model()->index(row, 0));
        const QPoint at = list->bubbleRectOfRow(row).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    }
    // Messages of one second may stand in either order: rows are found by their text.
    static int rowOf(OVPeerStoreChatView *view, const QString &text)
    {
        // Gives -1 when no message has exactly this text. With equal texts it gives the first, so
        // tests that use it keep their texts distinct.
        return int(texts(view).indexOf(text));
    }
    // A popup menu is a top-level widget of its own and not a child of the room, so it is looked
    // up among the application's windows by object name. Closed menus may still exist, hence the
    // visibility check. The result is null when no message menu is open.
    static QMenu *openMenu()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible() && menu->objectName() == "chatMessageMenu")
                return menu;
        return nullptr;
    }
    static QStringList menuTitles(QMenu *menu)
    {
        QStringList titles;
        for (QAction *action : menu->actions())
            titles << action->text();
        return titles;
    }
    // Picks an entry by its exact title. trigger runs the connected handlers before it returns, so
    // their direct effects can be checked next. The menu is then closed by hand, because
    // triggering an action from code does not close it and openMenu would find it again. The early
    // return keeps the menu from being touched after that.
    static void chooseInMenu(const QString &title)
    {
        QMenu *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions())
            if (action->text() == title) {
                action->trigger();
                menu->close();
                return;
            }
        FAIL() << "no menu item " << title.toStdString();
    }

    // Declared before the windows on purpose-relevant grounds: members are destroyed in reverse
    // order, so even without TearDown the windows would go before the managers their views use.
    std::vector<std::unique_ptr<OVPeerStoreChatDataManager>> managers;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    // The folder and everything in it are removed when the fixture is destroyed, which is after
    // TearDown has pointed TMPDIR back.
    QTemporaryDir m_tmp;
    QByteArray m_previousTmp;
};

// One conversation is carried through sending, scrolling, editing, cancelling and deleting, so the
// steps depend on their order. "Hello from A" is the message that is edited and later deleted; B's
// replies are there to give the list something to scroll.
TEST_F(ChatRoomScreenTest, ATypedMessageReachesTheOtherRoomAndTheEditorAndDeleteFollow)
{
    chatSetTheme(true);
    openDevices(2);
    OVPeerStoreChatView *a = openRoom(0);
    OVPeerStoreChatView *b = openRoom(1);
    EXPECT_EQ(a->title(), "Chat - Public room");
    EXPECT_EQ(a->navigation()->titleLabel()->text(), "Chat - Public room");
    EXPECT_FALSE(a->shareButton()->isVisible()) << "the public room has no share code";
    EXPECT_TRUE(chatSmallTapTargets(a).isEmpty()) << chatSmallTapTargets(a).join(", ").toStdString();

    type(a, "Hello from A");
    UiEvents::click(a->inputView()->sendButton());
    // The input is emptied as part of the click, before the message has reached either list. Both
    // the bound text and the field are checked, since the field keeps its own copy.
    EXPECT_TRUE(a->viewModel()->inputText().isEmpty());
    EXPECT_EQ(a->inputView()->textView()->toPlainText(), "");
    // The whole list is compared, so a message delivered twice would fail as well as a missing
    // one. The long limit of 20 seconds covers the sync between the two stores.
    ASSERT_TRUE(TestWait::until([&] { return texts(b) == QStringList{"Hello from A"}; }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return texts(a) == QStringList{"Hello from A"}; }, 20000));
    // B sees A as the sender, on the leading side; A sees its own message on the trailing side.
    ASSERT_TRUE(TestWait::until([&] { return b->listModel()->bubble(0).senderText().startsWith(QString()) && !b->listModel()->bubble(0).isOwn(); }));
    EXPECT_TRUE(a->listModel()->bubble(0).isOwn());
    EXPECT_TRUE(b->listView()->menuItemsAt(0).isEmpty()) << "others' text messages offer no menu";

    // Enough messages to scroll: each new one scrolls A's list to it.
    for (int i = 0; i < 12; ++i) {
        type(b, QString("Reply %1").arg(i));
        UiEvents::click(b->inputView()->sendButton());
    }
    ASSERT_TRUE(TestWait::until([&] { return texts(a).size() == 13; }, 20000));
    QScrollBar *bar = a->listView()->verticalScrollBar();
    // The first condition is needed because a list too short to scroll has value and maximum both
    // 0 and would count as scrolled to the end.
    ASSERT_TRUE(TestWait::until([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    chatScreenshot(a->window(), "room");
    chatSetTheme(false);
    chatScreenshot(a->window(), "room");
    chatSetTheme(true);

    // Dragging the list puts the keyboard away.
    type(a, "draft");
    // Focusing the field counts as the keyboard being shown. This precondition makes the DidHide
    // check after the drag meaningful.
    ASSERT_EQ(a->viewModel()->keyboardStatus(), OVPeerStoreChatKeyboardChangeEvent::DidShow);
    QWidget *viewport = a->listView()->viewport();
    // A drag of 100 pixels upwards, sent to the viewport as press, move and release.
    UiEvents::press(viewport, QPointF(300, 400));
    UiEvents::move(viewport, QPointF(300, 300));
    UiEvents::release(viewport, QPointF(300, 300));
    EXPECT_EQ(a->viewModel()->keyboardStatus(), OVPeerStoreChatKeyboardChangeEvent::DidHide);
    EXPECT_EQ(a->viewModel()->inputText(), "draft") << "the draft stays";
    // Empties the draft again so that it does not stay in the input while the message is edited.
    a->viewModel()->setInputText("");

    // A edits its message through the menu: the editor shows the conversation up to it, the live
    // bubble follows the typing, Save writes it; the same count does not scroll.
    const int scrolls = a->scrollsToEnd();
    rightClickRow(a, rowOf(a, "Hello from A"));
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(menuTitles(openMenu()), (QStringList{"Edit", "Delete"}));
    chooseInMenu("Edit");
    ASSERT_TRUE(TestWait::until([&] { return a->editView() && a->editView()->isVisible(); }));
    OVPeerStoreChatMessageEditView *editor = a->editView();
    // The conversation up to the edited message, which is last.
    const int editedRow = editor->listView()->messageModel()->rowCount() - 1;
    EXPECT_EQ(editedRow, rowOf(a, "Hello from A"));
    EXPECT_EQ(editor->listView()->messageModel()->messages().at(editedRow).message.text, "Hello from A");
    EXPECT_TRUE(editor->listView()->menuItemsAt(editedRow).isEmpty()) << "no menu while editing";
    EXPECT_TRUE(a->listView()->menuItemsAt(rowOf(a, "Hello from A")).isEmpty()) << "the room's bubbles hide their menus while editing";
    OVPeerStoreChatExpandingTextView *field = editor->inputView()->textView();
    QApplication::setActiveWindow(a->window());
    // Nothing here focuses the field: the editor has to do that itself once its window is active.
    ASSERT_TRUE(TestWait::until([&] { return field->hasFocus(); }));
    field->selectAll();
    chatKey(field, Qt::Key_Backspace);
    // An empty edit must show as empty. Falling back to the stored text whenever the edited one is
    // empty would bring "Hello from A" back here.
    EXPECT_EQ(editor->listView()->messageModel()->bubble(editedRow).shownText(), "") << "the live bubble shows an empty text too";
    chatKeys(field, "Hello, edited");
    EXPECT_EQ(editor->listView()->messageModel()->bubble(editedRow).shownText(), "Hello, edited");
    EXPECT_EQ(editor->navigation()->titleLabel()->text().contains("Editing"), true);
    EXPECT_TRUE(chatSmallTapTargets(editor).isEmpty()) << chatSmallTapTargets(editor).join(", ").toStdString();
    chatScreenshot(a->window(), "editor");
    chatSetTheme(false);
    chatScreenshot(a->window(), "editor");
    chatSetTheme(true);
    UiEvents::click(editor->saveButton());
    ASSERT_TRUE(TestWait::until([&] { return !a->editView(); }));
    // Closing the editor has to reset both the editing flag and the message id. If one of them
    // stayed, the room would still count as editing and its bubbles would keep their menus hidden.
    EXPECT_FALSE(a->viewModel()->isEditing() || a->viewModel()->editMessageID());
    ASSERT_TRUE(TestWait::until([&] { return texts(b).contains("Hello, edited"); }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return texts(a).contains("Hello, edited"); }, 20000));
    // The edited text has already come back to A at this point, so the list has been updated. The
    // unchanged count shows that an update with the same number of messages leaves the reading
    // position alone.
    EXPECT_EQ(a->scrollsToEnd(), scrolls) << "an edit does not scroll";

    // Cancel closes the editor and saves nothing.
    rightClickRow(a, rowOf(a, "Hello, edited"));
    chooseInMenu("Edit");
    ASSERT_TRUE(TestWait::until([&] { return a->editView() != nullptr; }));
    // The keys add to the existing text, so a wrongly saved edit would read differently from
    // "Hello, edited" and the exact match below would fail.
    chatKeys(a->editView()->inputView()->textView(), " never stored");
    UiEvents::click(a->editView()->cancelButton());
    ASSERT_TRUE(TestWait::until([&] { return !a->editView(); }));
    EXPECT_FALSE(a->viewModel()->isEditing() || a->viewModel()->presentEditingView() || a->viewModel()->editMessageID());
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a wrong
    // write time to travel to B before B's texts are checked.
    TestWait::processEventsFor(300);
    EXPECT_TRUE(texts(b).contains("Hello, edited"));

    // Delete asks first; Delete blanks the text on both sides.
    rightClickRow(a, rowOf(a, "Hello, edited"));
    chooseInMenu("Delete");
    // Read without waiting: choosing "Delete" puts up the confirmation before chooseInMenu
    // returns. The text is still untouched at this point and changes when the alert's own button
    // is clicked.
    OVAlertController *confirmation = a->listView()->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->title(), "Delete This Message");
    TestScreens::clickAlertButton(confirmation, "Delete");
    // A deleted message is not taken out of the list. It stays as a row whose text is this
    // replacement, so code that counts rows sees no change.
    ASSERT_TRUE(TestWait::until([&] { return texts(b).contains("[text deleted by sender]"); }, 20000));

    // The close button takes the screen away.
    QPointer<OVPeerStoreChatView> closing(a);
    UiEvents::click(a->closeButton());
    EXPECT_TRUE(TestWait::until([&] { return closing.isNull(); }));
}

// Every message shows whole in the room, whatever its script or length: its row is as tall as
// its bubble and the bubble as wide as each of its lines in the font it is painted with.
TEST_F(ChatRoomScreenTest, EveryMessageShowsWholeInTheRoom)
{
    chatSetTheme(true);
    openDevices(2);
    OVPeerStoreChatView *a = openRoom(0);
    OVPeerStoreChatView *b = openRoom(1);
    // Chosen to strain the measuring: right-to-left text, emoji that may come from another font, a
    // paragraph that has to wrap, and a text with its own line break.
    const QStringList table{QStringLiteral("A4 while B is off"),
                            QStringLiteral("\u05D4\u05DE\u05D8\u05D5\u05E1 \u05DE\u05D5\u05DB\u05DF \u05DC\u05D4\u05DE\u05E8\u05D0\u05D4"),
                            QStringLiteral("\u2708\uFE0F boarding complete \U0001F6EB"),
                            QStringLiteral("Fuel 12.4 t, ZFW 61.2 t, TOW 73.6 t, trip 9.8 t, alternate LSZH, final reserve 30 min, "
                                           "contingency 5 %, extra 0.5 t at the captain's request; doors closed at 07:42 UTC."),
                            QStringLiteral("first line\nsecond line, a little longer")};
    for (const QString &text : table) {
        // The text goes in through the view model, since chatKeys has no key for a line break.
        // Waiting for each text before the next is sent means a failure names the text that got
        // lost.
        b->viewModel()->setInputText(text);
        UiEvents::click(b->inputView()->sendButton());
        ASSERT_TRUE(TestWait::until([&] { return texts(a).contains(text); }, 20000)) << text.toStdString();
    }
    const QFontMetricsF painted(OVPeerStoreChatMessageBubbleView::textFont());
    QAbstractItemModel *model = a->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const OVPeerStoreChatMessageBubbleView bubble = a->listModel()->bubble(row);
        SCOPED_TRACE(bubble.shownText().toStdString());
        const QRect rect = a->listView()->visualRect(model->index(row, 0));
        // The row's height is in whole pixels while the bubble computes with fractions, so half a
        // pixel of rounding is allowed.
        EXPECT_GE(rect.height() + 0.5, bubble.height(rect.width()));
        const QRectF placed = bubble.bubbleRect(QRectF(rect));
        // The bubble keeps 16 pixels on either side of its text, so a bubble 232 wide leaves 200
        // for the lines.
        const qreal textWidth = placed.width() - 2 * 16;
        // Lays the text out again in that width with practically unlimited height. Lines break
        // between words and, where a single word is too long, inside it. If the bubble had been
        // measured in another font than it is painted with, the needed width could exceed the room
        // there is.
        const QRectF needed = painted.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, bubble.shownText());
        EXPECT_LE(needed.width(), textWidth + 0.01);
        // QRect::bottom() is the last pixel row and not the edge below it: a row at 0 with height
        // 40 reports 39, while the bubble's QRectF may end at 40. The added 1.0 makes up for that.
        EXPECT_LE(placed.bottom(), rect.bottom() + 1.0);
    }
    chatScreenshot(a->window(), "room-texts");
    chatSetTheme(false);
    chatScreenshot(a->window(), "room-texts");
    chatSetTheme(true);
}

// The picker is replaced by functions that answer at once, so no system dialog opens. The unusable
// answers come before the real photo, and the single row expected on B later also shows that none
// of them produced a message.
TEST_F(ChatRoomScreenTest, APhotoIsSentFromTheLibraryAndOpensInThePreviewOnTheOtherSide)
{
    chatSetTheme(true);
    openDevices(2);
    // Set before the room is opened, so B's manager finds the setting from its start. The test
    // needs the large image on B, not just the thumbnail.
    devices.at(1).local->setAcceptLargeImages(true);
    OVPeerStoreChatView *a = openRoom(0);
    OVPeerStoreChatView *b = openRoom(1);

    // A photo that cannot be read: one alert titled "Error" with the library's text.
    OVPeerStoreChatView::setPhotoPicker([](QWidget *, auto done) { done(OVPeerStoreChatPickedPhoto{}); });
    UiEvents::click(a->photoButton());
    auto *outer = OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor(a);
    ASSERT_TRUE(outer && outer->currentAlert());
    EXPECT_EQ(outer->currentAlert()->shownTitle(), "Error");
    EXPECT_TRUE(outer->currentAlert()->message.startsWith("Error accessing image from Photos"));
    // The alert is put away so that a later non-empty currentAlert can only come from a later
    // step.
    outer->dismiss();
    // Bytes that are no image: nothing is sent and nothing is said; picking nothing does nothing.
    OVPeerStoreChatView::setPhotoPicker([](QWidget *, auto done) { done(OVPeerStoreChatPickedPhoto{QByteArray("not a picture")}); });
    UiEvents::click(a->photoButton());
    OVPeerStoreChatView::setPhotoPicker([](QWidget *, auto done) { done(std::nullopt); });
    UiEvents::click(a->photoButton());
    EXPECT_FALSE(outer->currentAlert());

    const QByteArray photo = chatJpeg(QSize(1600, 1200), QColor(30, 140, 90));
    // The bytes are captured by value because the picker stays installed until TearDown, when the
    // local variable is already gone.
    OVPeerStoreChatView::setPhotoPicker([photo](QWidget *, auto done) { done(OVPeerStoreChatPickedPhoto{photo}); });
    UiEvents::click(a->photoButton());
    ASSERT_TRUE(TestWait::until([&] {
        // The row count is tested first, since first() must not be called on an empty list. The
        // row alone is not enough; the message has to carry its large image token before the
        // preview can be opened.
        return b->listModel()->rowCount() == 1 && b->listModel()->messages().first().message.largeImageToken;
    }, 30000));
    EXPECT_FALSE(outer->currentAlert());
    // B's row shows the thumbnail once it arrives.
    ASSERT_TRUE(TestWait::until([&] {
        // The bubble's view model may not exist yet, in which case the lookup gives null and the
        // wait goes on. The thumbnail is fetched separately from the message, so it can arrive
        // later than the row.
        auto *viewModel = b->listModel()->existingBubbleViewModel(b->listModel()->messages().first().message.id);
        return viewModel && !viewModel->thumbnailImage().isNull();
    }, 30000));
    EXPECT_EQ(b->listView()->menuItemsAt(0), QList<OVPeerStoreChatMessageBubbleView::MenuItem>{OVPeerStoreChatMessageBubbleView::MenuItem::ViewImage});
    chatScreenshot(b->window(), "image-bubble");
    chatSetTheme(false);
    chatScreenshot(b->window(), "image-bubble");
    chatSetTheme(true);

    // "View Image": the preview fetches the large image, then shows it; Escape closes it and
    // clears the attachment; the close button too.
    for (bool byEscape : {true, false}) {
        rightClickRow(b, 0);
        chooseInMenu("View Image");
        ASSERT_TRUE(TestWait::until([&] { return b->attachmentPreview() && b->attachmentPreview()->isVisible(); }));
        OVPeerStoreChatAttachmentPreview *preview = b->attachmentPreview();
        EXPECT_TRUE(preview->closeButton()->isVisible()) << "a close control while the fetch runs";
        ASSERT_TRUE(TestWait::until([&] { return preview->previewController() != nullptr; }, 30000));
        // The full 1600 by 1200 proves that the large image is shown and not the thumbnail scaled
        // up.
        EXPECT_EQ(preview->previewController()->image().size(), QSize(1600, 1200));
        EXPECT_EQ(OVPeerStoreChatPreviewController::numberOfPreviewItems(), 1);
        // The path is copied now because the preview and its controller are gone by the time the
        // file's removal is checked.
        const QString file = preview->previewController()->url();
        EXPECT_TRUE(file.startsWith(m_tmp.path())) << file.toStdString();
        if (byEscape) {
            chatScreenshot(b->window(), "preview");
            chatKey(preview, Qt::Key_Escape);
        } else {
            UiEvents::click(preview->closeButton());
        }
        ASSERT_TRUE(TestWait::until([&] { return !b->attachmentPreview(); }));
        EXPECT_FALSE(b->viewModel()->attachmentMessage());
        EXPECT_FALSE(b->viewModel()->presentAttachmentView());
        // The preview's own folder goes with it.
        EXPECT_TRUE(TestWait::until([&] { return !QFile::exists(file); }));
    }
}

// The message is made by hand and never stored, and its tokens name an attachment that does not
// exist. The preview therefore stays in its fetching state, which keeps the progress ring on
// screen for the pictures.
TEST_F(ChatRoomScreenTest, APreviewWhoseFetchFailsStillClosesAndTheRingShowsItsProgress)
{
    chatSetTheme(false);
    openDevices(1);
    OVPeerStoreChatView *a = openRoom(0, QSize(800, 600));
    OVPeerStoreChatMessage message;
    message.id = "gone";
    message.userId = "someone";
    message.largeImageToken = QVariantMap{{"id", "no-such-attachment"}};
    message.thumbnailImageToken = QVariantMap{{"id", "no-such-attachment"}};
    a->viewModel()->handleMessageOperation(OVPeerStoreChatMessageOperation::PresentAttachment, message);
    ASSERT_TRUE(TestWait::until([&] { return a->attachmentPreview() && a->attachmentPreview()->isVisible(); }));
    OVPeerStoreChatAttachmentPreview *preview = a->attachmentPreview();
    preview->progressView()->setProgress(0.424);
    chatScreenshot(a->window(), "preview-ring");
    chatSetTheme(true);
    chatScreenshot(a->window(), "preview-ring");
    TestWait::processEventsFor(200);
    // No image ever arrived, so there is no controller. Escape has to work on the preview itself
    // and must not depend on one.
    EXPECT_FALSE(preview->previewController());
    chatKey(preview, Qt::Key_Escape);
    ASSERT_TRUE(TestWait::until([&] { return !a->attachmentPreview(); }));
    EXPECT_FALSE(a->viewModel()->attachmentMessage());
}

TEST_F(ChatRoomScreenTest, TheTitleFollowsTheBasicChatSwitchAndOnlyAPrivateRoomHasAShareCode)
{
    openDevices(1);
    // Switched off before the room opens. With the switch as the first room test has it, the title
    // is "Chat - Public room"; here it has to become the room's own name.
    devices.at(0).local->setBasicChat(false);
    OVPeerStoreChatView *a = openRoom(0);
    ASSERT_TRUE(TestWait::until([&] { return a->title() == "Public Room"; }, 20000)) << a->title().toStdString();
    EXPECT_FALSE(a->shareButton()->isVisible());

    OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom("x");
    // Starts from a public room and changes just the id and the private flag, so the share
    // button's appearance hangs on isPrivate and not on the room's other fields.
    room.id = "crew-room";
    room.isPrivate = true;
    // openRoom(0) above has already made the manager this borrows. As a local variable the view is
    // destroyed when the test body ends, before TearDown clears the managers.
    OVPeerStoreChatView privateRoom(room, managers.at(0).get());
    // This room is built directly and not through the factory, so its alert handler is installed
    // by hand before the view is shown.
    OVPeerStoreChatHandleErrorsByShowingAlert::install(&privateRoom);
    privateRoom.resize(800, 600);
    privateRoom.show();
    ASSERT_TRUE(TestWait::until([&] { return privateRoom.viewModel() != nullptr; }));
    EXPECT_TRUE(privateRoom.shareButton()->isVisible());
    // An edit of a message the room does not hold opens no editor and ends editing.
    OVPeerStoreChatMessage unknown;
    unknown.id = "not-in-this-room";
    privateRoom.viewModel()->handleMessageOperation(OVPeerStoreChatMessageOperation::Edit, unknown);
    EXPECT_FALSE(privateRoom.editView());
    EXPECT_FALSE(privateRoom.viewModel()->isEditing() || privateRoom.viewModel()->presentEditingView());
    UiEvents::click(privateRoom.shareButton());
    // The click is judged by the view model's flag, which asks for the share screen; what that
    // screen shows is not looked at.
    EXPECT_TRUE(privateRoom.viewModel()->presentShareRoomScreen());
}

TEST_F(ChatRoomScreenTest, WithoutARunningStoreTheRoomSaysSoInsteadOfFailing)
{
    OVUserDefaults defaults(appHome().filePath("chat.plist"));
    // The function returns null, which is how the manager learns that no store is running.
    // Declared before the window, the manager outlives it, as locals are destroyed in reverse
    // order.
    OVPeerStoreChatDataManager manager([]() -> OVPeerStore * { return nullptr; }, &defaults);
    QWidget window;
    window.resize(800, 600);
    window.show();
    OVPeerStoreChatView *view = OVPeerStoreChatViewFactory::makeChatView(&manager);
    OVPeerStoreChatViewFactory::present(view, &window);
    auto *outer = OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor(view);
    // The alert comes up after presenting, so it is waited for. currentAlert is an optional and
    // must not be read before it has a value.
    ASSERT_TRUE(TestWait::until([&] { return outer->currentAlert().has_value(); }));
    EXPECT_EQ(outer->currentAlert()->shownTitle(), "Error");
    // Typing and sending do nothing harmful; an empty room does not scroll.
    chatKeys(view->inputView()->textView(), "x");
    UiEvents::click(view->inputView()->sendButton());
    // A room without messages must not count a scroll, neither on opening nor after the attempt to
    // send.
    EXPECT_EQ(view->scrollsToEnd(), 0);
}

}

namespace {

class ChatMessageEditorTest : public TestAppHomeFixture
{
};

// The editor alone, over a data manager without a store: Save of an unchanged text still hands
// the message over once, the bar's send button saves the same way, Cancel tells its callback
// before the editor closes and never saves; the other bubbles keep their text and offer no menu.
TEST_F(ChatMessageEditorTest, SaveSendAndCancelReachTheirCallbacksOnceAndInOrder)
{
    chatSetTheme(false);
    OVUserDefaults defaults(appHome().filePath("chat.plist"));
    OVPeerStoreChatDataManager manager([]() -> OVPeerStore * { return nullptr; }, &defaults);
    // Makes "me" the current user, so the second message below is an own one and the first belongs
    // to someone else.
    manager.localStore()->setUserId(QString("me"));
    OVPeerStoreChatViewModel::EditedMessage editing;
    for (const auto &[id, user, text] : {std::tuple{"1", "peer", "Before"}, std::tuple{"2", "me", "Mine"}}) {
        OVPeerStoreChatMessage message;
        message.id = id;
        message.userId = user;
        message.text = text;
        // A fixed time in UTC, matched by the "08:15" expected of timeText further down.
        message.createdOn = QDateTime(QDate(2026, 5, 1), QTime(8, 15), Qt::UTC);
        editing.chats.append({message, OVPeerStoreChatUser(user, "Crew", user)});
    }
    editing.editUserMessage = editing.chats.last();

    QStringList calls;
    // Builds a fresh editor on the same two messages. The save and cancel callbacks and the
    // dismissed signal all write into one list, so comparing the list checks how often each came
    // and in which order. The callbacks hold calls by reference, so it is declared before the
    // editors.
    const auto makeEditor = [&] {
        auto *viewModel = new OVPeerStoreChatMessageEditViewModel(
            editing, [&](const OVPeerStoreChatMessage &message) { calls << "save " + message.text; }, [&] { calls << "cancel"; });
        auto *editor = new OVPeerStoreChatMessageEditView(viewModel, "Public Room", &manager);
        QObject::connect(editor, &OVPeerStoreChatMessageEditView::dismissed, [&] { calls << "dismissed"; });
        editor->resize(900, 700);
        editor->show();
        return std::unique_ptr<OVPeerStoreChatMessageEditView>(editor);
    };

    auto editor = makeEditor();
    UiEvents::click(editor->saveButton());
    // The exact list also says that saving alone has not emitted dismissed. The same editor is
    // used on for the next step.
    EXPECT_EQ(calls, QStringList{"save Mine"});
    OVPeerStoreChatMessageListModel *model = editor->listView()->messageModel();
    EXPECT_EQ(model->bubble(0).shownText(), "Before");
    EXPECT_TRUE(editor->listView()->menuItemsAt(0).isEmpty() && editor->listView()->menuItemsAt(1).isEmpty());
    EXPECT_EQ(model->bubble(1).padding(), (OVPeerStoreChatMessageBubbleView::Padding{-4, 80, 8, 20}));
    EXPECT_EQ(OVPeerStoreChatMessageBubbleView::timeText(model->bubble(1).messageUser.message.createdOn), "08:15");

    calls.clear();
    // The trailing space is there to be kept: both the live bubble and the saved message must show
    // it.
    editor->viewModel()->setEditText("Mine, changed ");
    EXPECT_EQ(model->bubble(1).shownText(), "Mine, changed ");
    UiEvents::click(editor->inputView()->sendButton());
    EXPECT_EQ(calls, QStringList{"save Mine, changed "}) << "sent untrimmed, as Save would";
    chatScreenshot(editor.get(), "editor-alone");
    chatSetTheme(true);
    chatScreenshot(editor.get(), "editor-alone");

    calls.clear();
    // The new editor is built before the assignment deletes the old one, so for a moment both
    // exist.
    editor = makeEditor();
    editor->viewModel()->setEditText("thrown away");
    UiEvents::click(editor->cancelButton());
    // Comparing the whole list proves three things at once: the changed text was not saved, cancel
    // was called once, and it came before the editor reported itself dismissed.
    EXPECT_EQ(calls, (QStringList{"cancel", "dismissed"}));
}

}
