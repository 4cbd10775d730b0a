#include "ui/OVUIUtilities.h"

#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSeams.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertController.h"
#include "ui/OVConnectedCircleView.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSnackbarView.h"
#include "ui/OVSvgIconEngine.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <algorithm>
#include <mutex>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <sys/stat.h>

namespace {

QPointer<OVActivityIndicator> s_activityIndicator;
QPointer<QWidget> s_blockedRootView;
std::function<void()> s_openSettingsHandler;

// A sheet stays in the middle of the window it covers: its layout may change its size once it
// shows (a font or a field that comes later), and the window may be resized under it.
class OVUIUtilitiesSheetCentring : public QObject
{
public:
    OVUIUtilitiesSheetCentring(QWidget *sheet, QWidget *over) : QObject(sheet), m_sheet(sheet), m_over(over)
    {
        sheet->installEventFilter(this);
        if (over)
            over->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool sheetEvent = watched == m_sheet && (event->type() == QEvent::Show || event->type() == QEvent::Resize);
        const bool coveredEvent = watched == m_over && (event->type() == QEvent::Resize || event->type() == QEvent::Move);
        if ((sheetEvent || coveredEvent) && m_sheet && m_sheet->isVisible() && !m_centring) {
            m_centring = true;
            OVUIUtilities::centreWindowOverParent(m_sheet, m_over);
            m_centring = false;
        }
        return false;
    }

private:
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_over;
    bool m_centring = false;
};

// While the app-wide indicator is shown, no key reaches the blocked window: neither typing nor
// a shortcut nor focus moves with Tab. Alerts in windows of their own still take keys.
class OVUIUtilitiesKeyboardBlocker : public QObject
{
public:
    explicit OVUIUtilitiesKeyboardBlocker(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            break;
        default:
            return false;
        }
        if (!m_window || !blocks(watched))
            return false;
        // An accepted override keeps the shortcut map from firing; the key itself is dropped.
        event->accept();
        return true;
    }

private:
    bool blocks(QObject *watched) const
    {
        if (auto *widget = qobject_cast<QWidget *>(watched))
            return widget->window() == m_window;
        if (auto *window = qobject_cast<QWindow *>(watched))
            return window == m_window->windowHandle();
        return false;
    }

    QPointer<QWidget> m_window;
};

QPointer<OVUIUtilitiesKeyboardBlocker> s_keyboardBlocker;

// An icon table as last read, kept while its file stays the same: the tab bar alone asks for a
// dozen icons before the first screen, and reading the table each time costs more than the icons.
struct UIUtilitiesIconTable
{
    QString path;
    qint64 modifiedNanoseconds = -1;
    qint64 size = -1;
    QVariantMap names;
};

// The icon names' mapping tables in the icons folder, in the order they are asked: the app's own
// mapping first, then the shipped one.
constexpr const char *kIconTables[] = {"iconMappingCustom.plist", "iconMapping.plist"};

// The table in the icons folder of the resources: one look at its file says whether it is there
// and whether it changed.
QString mappedIconName(const QDir &icons, const QString &tableName, const QString &name)
{
    // Every icon looks its name up here: the table is read again only when its file changed, and
    // finding that out costs one call to the file system (no time zone, no second look).
    const QString path = icons.filePath(tableName);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    static std::mutex mutex;
    static QHash<QString, UIUtilitiesIconTable> tables;
    std::lock_guard lock(mutex);
    UIUtilitiesIconTable &cached = tables[tableName];
    if (cached.path != path || cached.modifiedNanoseconds != modified || cached.size != qint64(info.st_size)) {
        const std::optional<QVariant> table = OVPropertyList::readFile(path);
        cached = UIUtilitiesIconTable{path, modified, qint64(info.st_size), table ? table->toMap() : QVariantMap()};
    }
    return cached.names.value(name).toString();
}

QMessageBox::ButtonRole roleForStyle(OVAlertAction::Style style)
{
    switch (style) {
    case OVAlertAction::Style::Cancel:
        return QMessageBox::RejectRole;
    case OVAlertAction::Style::Destructive:
        return QMessageBox::DestructiveRole;
    case OVAlertAction::Style::Default:
        break;
    }
    return QMessageBox::AcceptRole;
}

// A sheet that draws its own edge. A style sheet on the sheet would draw the same edge, but it
// would also polish every widget of the content again each time a sheet opens.
class OVUIUtilitiesEdgedSheet : public QDialog
{
public:
    using QDialog::QDialog;
    void setEdgeColor(const QColor &color)
    {
        m_edge = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QDialog::paintEvent(event);
        if (!m_edge.isValid())
            return;
        QPainter painter(this);
        const QRect all = rect();
        painter.fillRect(QRect(all.left(), all.top(), all.width(), cEdge), m_edge);
        painter.fillRect(QRect(all.left(), all.bottom() - cEdge + 1, all.width(), cEdge), m_edge);
        painter.fillRect(QRect(all.left(), all.top(), cEdge, all.height()), m_edge);
        painter.fillRect(QRect(all.right() - cEdge + 1, all.top(), cEdge, all.height()), m_edge);
    }

private:
    static constexpr int cEdge = 2;
    QColor m_edge;
};

// The sheet's edge in the current theme's colour; false without a theme (no edge).
bool applySheetEdge(OVUIUtilitiesEdgedSheet *sheet)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return false;
    sheet->setEdgeColor(theme->colorForName(QStringLiteral("tableFolderSeperatorColor")));
    return true;
}

void placeSheet(QDialog *sheet, QWidget *parent)
{
    sheet->resize(QSize(540, 620).expandedTo(sheet->minimumSizeHint()));
    OVUIUtilities::centreWindowOverParent(sheet, parent);
}

void handKeyboardBack(const QPointer<QWidget> &under)
{
    if (under && under->isVisible() && !QApplication::activeModalWidget() && !QGuiApplication::focusWindow())
        under->activateWindow();
}

// A sheet over the middle of the parent's window. It is modal, so it always offers a way out:
// the content's own close control when it has one (it says so through the property
// "ovSheetHasCloseControl"), otherwise a "Done" button in the bar; Escape closes it too.
QDialog *presentSheet(QWidget *content, QWidget *parentController)
{
    QWidget *parent = parentController ? parentController : OVUIUtilities::rootViewController();
    auto *sheet = new OVUIUtilitiesEdgedSheet(parent ? parent->window() : nullptr);
    sheet->setObjectName(QStringLiteral("formSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *navigation = qobject_cast<OVNavigationController *>(content);
    QWidget *top = navigation && navigation->topViewController() ? navigation->topViewController() : content;
    sheet->setWindowTitle(top->windowTitle());
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (navigation) {
        if (top->property("ovSheetHasCloseControl").toBool()) {
            // The screen brings its own bar with its close button.
            navigation->setNavigationBarHidden(true);
        } else {
            navigation->setDoneButtonVisible(true);
            QObject::connect(navigation, &OVNavigationController::doneButtonClicked, sheet, &QDialog::close);
        }
    }
    // Without a window manager nothing frames the sheet: it draws its own edge.
    if (applySheetEdge(sheet))
        layout->setContentsMargins(2, 2, 2, 2);
    // Whatever has the focus inside, Escape leaves the sheet.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), sheet);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, sheet, &QDialog::close);
    // Placed at the size its layout gives it, so that it sits in the middle once shown.
    layout->activate();
    placeSheet(sheet, parent);
    new OVUIUtilitiesSheetCentring(sheet, parent ? parent->window() : nullptr);
    // A closed sheet hands the keyboard back to the window under it: without a window manager to
    // do it, no window would have the focus and Ctrl+Q or Escape would reach nobody.
    QPointer<QWidget> under = parent ? parent->window() : nullptr;
    QObject::connect(sheet, &QObject::destroyed, [under] { handKeyboardBack(under); });
    sheet->show();
    return sheet;
}

// A kept sheet hands the keyboard back once it is hidden, after the events of the hiding (when a
// deleted one would be gone).
class OVUIUtilitiesKeptSheet : public QObject
{
public:
    explicit OVUIUtilitiesKeptSheet(QDialog *sheet) : QObject(sheet), m_under(sheet->parentWidget())
    {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            QPointer<QWidget> under = m_under;
            QMetaObject::invokeMethod(this, [under] { handKeyboardBack(under); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_under;
};

}

void OVUIUtilities::keepSheet(QDialog *sheet)
{
    if (!sheet || sheet->property("ovKeptSheet").toBool())
        return;
    sheet->setProperty("ovKeptSheet", true);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    new OVUIUtilitiesKeptSheet(sheet);
}

void OVUIUtilities::showKeptSheet(QDialog *sheet)
{
    if (!sheet)
        return;
    if (auto *edged = dynamic_cast<OVUIUtilitiesEdgedSheet *>(sheet))
        applySheetEdge(edged);
    // The keyboard goes where it goes in a new sheet, not where it was when this one closed.
    if (QWidget *focus = sheet->focusWidget())
        focus->clearFocus();
    if (sheet->isHidden())
        placeSheet(sheet, sheet->parentWidget());
    sheet->show();
}

void OVUIUtilities::showAlertWithTitle(const QString &title, const QString &message)
{
    showAlertWithTitle(title, message, std::function<void()>());
}

OVAlertController *OVUIUtilities::showAlertWithTitle(const QString &title, const QString &message,
                                                     std::function<void()> completionHandler)
{
    return showAlertWithTitle(title, message,
                              {OVAlertAction::actionWithTitle(QStringLiteral("OK"), OVAlertAction::Style::Default,
                                                              std::move(completionHandler))});
}

OVAlertController *OVUIUtilities::showAlertWithTitle(const QString &title, const QString &message,
                                                     const QList<OVAlertAction> &actions)
{
    auto *alert = new OVAlertController(title, message);
    // The system blue of the alerts, in the shade that reads on this theme's alert background.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QString blue = (theme ? theme->actionTitleColor() : OVUITheme::systemBlueColor()).name();
    for (const OVAlertAction &action : actions) {
        QPushButton *button = alert->addButton(action.title, roleForStyle(action.style));
        button->setStyleSheet(QStringLiteral("color: %1;").arg(blue));
        if (action.style == OVAlertAction::Style::Cancel)
            alert->setEscapeButton(button);
        std::function<void()> handler = action.handler;
        QObject::connect(button, &QAbstractButton::clicked, alert, [handler] {
            if (handler)
                handler();
        });
    }
    alert->show(true);
    return alert;
}

void OVUIUtilities::showAlertToSettings(const QString &title, const QString &message)
{
    showAlertWithTitle(title, message,
                       {OVAlertAction::actionWithTitle(OVLocalizedString("Settings"),
                                                       OVAlertAction::Style::Default,
                                                       [] {
                                                           if (OVSeams::filled(s_openSettingsHandler, "OVUIUtilities::setOpenSettingsHandler"))
                                                               s_openSettingsHandler();
                                                       }),
                        OVAlertAction::actionWithTitle(QStringLiteral("Cancel"), OVAlertAction::Style::Cancel)});
}

void OVUIUtilities::setOpenSettingsHandler(std::function<void()> handler)
{
    s_openSettingsHandler = std::move(handler);
}

OV_SEAM(OVUIUtilities::setOpenSettingsHandler, s_openSettingsHandler, OVUIUtilities::setOpenSettingsHandler({}));

bool OVUIUtilities::openSettings()
{
    if (!s_openSettingsHandler)
        return false;
    s_openSettingsHandler();
    return true;
}

QRect OVUIUtilities::popoverArea(QWidget *anchor)
{
    QWidget *window = anchor ? anchor->window() : QApplication::activeWindow();
    QRect area = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect();
    QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    // The offscreen platform's made-up screen bounds nothing.
    if (!free.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        area = area.isEmpty() ? free : area.intersected(free);
    return area;
}

QPoint OVUIUtilities::positionInside(const QPoint &wanted, const QSize &size, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    return QPoint(std::clamp(wanted.x(), area.left(), std::max(area.left(), area.left() + area.width() - size.width())),
                  std::clamp(wanted.y(), area.top(), std::max(area.top(), area.top() + area.height() - size.height())));
}

void OVUIUtilities::showControllerAsPopover(QWidget *controller, QWidget *parentController, QWidget *sourceView,
                                            const QRect &sourceRect)
{
    if (!controller)
        return;
    QWidget *anchor = sourceView ? sourceView : parentController;
    // Without a frame: what is placed inside the window is the popover itself.
    controller->setParent(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint);
    controller->adjustSize();
    QPoint origin;
    if (anchor) {
        const QRect rect = sourceRect.isNull() ? anchor->rect() : sourceRect;
        origin = anchor->mapToGlobal(rect.bottomLeft());
    }
    controller->move(positionInside(origin, controller->size(), popoverArea(anchor)));
    controller->show();
}

void OVUIUtilities::showControllerAsPopover(QWidget *controller, QWidget *parentController, QWidget *sourceView)
{
    showControllerAsPopover(controller, parentController, sourceView, sourceView ? sourceView->rect() : QRect());
}

QDialog *OVUIUtilities::showControllerAsFormSheet(QWidget *controller, QWidget *parentController)
{
    if (!controller)
        return nullptr;
    auto *navigationController = new OVNavigationController(controller);
    navigationController->setBarStyle(OVNavigationController::BarStyleBlack);
    return showNavigationControllerAsFormSheet(navigationController, parentController);
}

QDialog *OVUIUtilities::showNavigationControllerAsFormSheet(OVNavigationController *navigationController,
                                                            QWidget *parentController)
{
    if (!navigationController)
        return nullptr;
    return presentSheet(navigationController, parentController);
}

QToolBar *OVUIUtilities::createTitledNavigationBar(QWidget *owner, const QString &objectName, int iconSize,
                                                  int minimumHeight, const QString &title, QLabel **titleLabel,
                                                  QAction **titleAction)
{
    auto *bar = new QToolBar(owner);
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setIconSize(QSize(iconSize, iconSize));
    bar->setMinimumHeight(minimumHeight);
    auto *label = new QLabel(title, owner);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QAction *action = bar->addWidget(label);
    if (titleLabel)
        *titleLabel = label;
    if (titleAction)
        *titleAction = action;
    return bar;
}

QDialog *OVUIUtilities::showControllerAsClosableSheet(QWidget *controller, QWidget *parentController,
                                                      const QSize &contentSize, std::function<void()> onClose,
                                                      OVNavigationController **navigationController)
{
    auto *navigation = new OVNavigationController(controller);
    navigation->setBarStyle(OVNavigationController::BarStyleBlack);
    if (navigationController)
        *navigationController = navigation;
    QDialog *sheet = showNavigationControllerAsFormSheet(navigation, parentController);
    QToolButton *close = navigation->doneButton();
    QObject::disconnect(navigation, &OVNavigationController::doneButtonClicked, nullptr, nullptr);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QString());
    close->setToolTip(OVLocalizedString("Close"));
    close->setVisible(true);
    QObject::connect(navigation, &OVNavigationController::doneButtonClicked, controller, std::move(onClose));
    if (sheet) {
        sheet->resize(contentSize.width(), contentSize.height() + navigation->navigationBar()->height());
        centreWindowOverParent(sheet, parentController);
    }
    return sheet;
}

void OVUIUtilities::closeSheetOf(QWidget *controller, QDialog *sheet, QWidget *navigationController)
{
    if (sheet)
        sheet->close();
    else if (navigationController)
        navigationController->close();
    else if (controller)
        controller->close();
}

void OVUIUtilities::dismiss(QWidget *controller)
{
    if (!controller)
        return;
    for (QWidget *up = controller->parentWidget(); up; up = up->parentWidget()) {
        auto *navigation = qobject_cast<OVNavigationController *>(up);
        if (!navigation)
            continue;
        if (navigation->topViewController() == controller && navigation->viewControllers().size() > 1) {
            // The stack hands the popped screen back; nobody else holds it.
            if (QWidget *popped = navigation->popViewControllerAnimated(true))
                popped->deleteLater();
            return;
        }
        break;
    }
    QWidget *window = controller->window();
    if (window && window != controller)
        window->close();
    else
        controller->hide();
}

QIcon OVUIUtilities::closeIcon()
{
    QIcon icon = iconImageWithName(QStringLiteral("closeIcon"));
    if (icon.isNull())
        icon = OVKitIcons::iconImageWithName(QStringLiteral("closeIcon"));
    return icon;
}

void OVUIUtilities::centreWindowOverParent(QWidget *window, QWidget *parent)
{
    if (!window)
        return;
    QWidget *over = parent ? parent->window() : rootViewController() ? rootViewController()->window() : nullptr;
    QRect area = over ? over->geometry() : QRect();
    if (area.isEmpty()) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    if (area.isEmpty())
        return;
    // Never larger than the window it covers.
    window->resize(window->size().boundedTo(area.size()));
    // move() places the frame, whose margins are known only once the window shows: the client
    // area is what is centred.
    const QPoint frameOffset = window->geometry().topLeft() - window->pos();
    window->move(QPoint(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2)
                 - frameOffset);
}

void OVUIUtilities::addControllerAsChild(QWidget *child, QWidget *parentController, QWidget *containerView)
{
    if (!child || !containerView)
        return;
    Q_UNUSED(parentController);
    configureSameBoundsConstraintsForParentView(containerView, child);
}

void OVUIUtilities::configureSameBoundsConstraintsForParentView(QWidget *parentView, QWidget *childView)
{
    configureConstraintsForParentView(parentView, childView, 0, 0, 0, 0);
}

void OVUIUtilities::configureConstraintsForParentView(QWidget *parentView, QWidget *childView, int top, int bottom,
                                                      int leading, int trailing)
{
    if (!parentView || !childView)
        return;
    auto *layout = qobject_cast<QVBoxLayout *>(parentView->layout());
    if (!layout) {
        if (parentView->layout())
            return; // the parent lays out its children itself
        layout = new QVBoxLayout(parentView);
        layout->setSpacing(0);
    }
    layout->setContentsMargins(leading, top, -trailing, -bottom);
    layout->addWidget(childView);
    childView->show();
}

QWidget *OVUIUtilities::rootViewController()
{
    QWidget *window = OVAlertController::currentWindow();
    if (!window)
        return nullptr;
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window))
        return mainWindow->centralWidget();
    return window;
}

void OVUIUtilities::startActivityIndicator()
{
    OVDispatch::async([] {
        if (s_activityIndicator)
            return;
        QWidget *rootView = rootViewController();
        if (!rootView)
            return;
        auto *indicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, rootView);
        indicator->setHidesWhenStopped(true);
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
            theme->customizeActivityIndicator(indicator);
        indicator->setBackgroundColor(QColor(0, 0, 0, 128));
        indicator->setGeometry(rootView->rect());
        indicator->show();
        indicator->raise();
        indicator->startAnimating();
        // Clicks land on the indicator and keys on its focus: the app below is blocked.
        indicator->setFocusPolicy(Qt::StrongFocus);
        indicator->setFocus();
        rootView->setProperty("ovUserInteractionEnabled", false);
        s_keyboardBlocker = new OVUIUtilitiesKeyboardBlocker(rootView->window());
        qApp->installEventFilter(s_keyboardBlocker);
        s_activityIndicator = indicator;
        s_blockedRootView = rootView;
    });
}

void OVUIUtilities::stopActivityIndicator()
{
    OVDispatch::async([] {
        if (!s_activityIndicator)
            return;
        s_activityIndicator->stopAnimating();
        delete s_activityIndicator.data();
        delete s_keyboardBlocker.data();
        if (s_blockedRootView)
            s_blockedRootView->setProperty("ovUserInteractionEnabled", true);
        s_blockedRootView = nullptr;
    });
}

QWidget *OVUIUtilities::activityIndicator()
{
    return s_activityIndicator.data();
}

OVSnackbarView *OVUIUtilities::showSnackbarOnViewController(QWidget *viewController, const QString &text,
                                                            const QIcon &image)
{
    // The one still on that screen goes at once.
    if (QWidget *host = OVSnackbarView::hostViewForViewController(viewController ? viewController : rootViewController()))
        qDeleteAll(host->findChildren<OVSnackbarView *>(Qt::FindDirectChildrenOnly));
    auto *snackbar = new OVSnackbarView(text, image);
    snackbar->showOn(viewController);
    if (!snackbar->parentWidget()) {
        delete snackbar;
        return nullptr;
    }
    QPointer<OVSnackbarView> guarded(snackbar);
    QTimer::singleShot(3000, snackbar, [guarded] { hideSnackbar(guarded.data()); });
    return snackbar;
}

void OVUIUtilities::hideSnackbar(OVSnackbarView *snackbar)
{
    if (!snackbar)
        return;
    // It goes at once: a fade through a translucent effect repaints everything under the
    // snackbar (the home tab, its web pages) at every frame for as long as it lasts.
    snackbar->hide();
    snackbar->deleteLater();
}

QLineEdit *OVUIUtilities::textFieldForSearchBar(QWidget *searchBar)
{
    if (auto *field = qobject_cast<QLineEdit *>(searchBar))
        return field;
    return searchBar ? searchBar->findChild<QLineEdit *>() : nullptr;
}

bool OVUIUtilities::isCompactMode()
{
    if (QWidget *root = rootViewController())
        return root->window()->width() < 700;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().width() < 700;
    return true;
}

Qt::ScreenOrientation OVUIUtilities::checkInterfaceOrientationForLayoutFromReferenceView(QWidget *view)
{
    QList<QWidget *> candidates;
    if (view)
        candidates.append(view->window());
    candidates.append(OVAlertController::currentWindow());
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget))
            candidates.append(widget);
    }
    for (QWidget *window : std::as_const(candidates)) {
        if (window && window->isVisible() && !window->size().isEmpty())
            return window->height() > window->width() ? Qt::PortraitOrientation : Qt::LandscapeOrientation;
    }
    return Qt::PrimaryOrientation;
}

bool OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(QWidget *view)
{
    const Qt::ScreenOrientation orientation = checkInterfaceOrientationForLayoutFromReferenceView(view);
    return orientation == Qt::PrimaryOrientation || orientation == Qt::PortraitOrientation
        || orientation == Qt::InvertedPortraitOrientation;
}

bool OVUIUtilities::isEmbeddedInMoreListControllerWithNavigationController(OVNavigationController *navigationController)
{
    if (!navigationController)
        return false;
    const QList<QWidget *> stack = navigationController->viewControllers();
    return std::any_of(stack.cbegin(), stack.cend(),
                       [](const QWidget *controller) { return controller && controller->inherits("OVMoreListController"); });
}

QWidget *OVUIUtilities::isConnectedCircleView()
{
    return new OVConnectedCircleView;
}

QWidget *OVUIUtilities::createIsConnectedTitleViewWithTitleText(const QString &titleText, const QIcon &image,
                                                                bool isCompactMode)
{
    auto *stack = new QWidget;
    stack->setObjectName(QStringLiteral("isConnectedTitleView"));
    auto *layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(isConnectedCircleView(), 0, Qt::AlignVCenter);
    layout->addSpacing(5);
    if (!image.isNull()) {
        auto *imageView = new QLabel(stack);
        imageView->setObjectName(QStringLiteral("titleImage"));
        imageView->setFixedSize(14, 14);
        imageView->setPixmap(image.pixmap(14, 14));
        layout->addWidget(imageView, 0, Qt::AlignVCenter);
        layout->addSpacing(2);
    }
    auto *label = new QLabel(titleText, stack);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setFixedSize(isCompactMode ? 90 : 600, 20);
    QFont font = label->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
        label->setPalette(palette);
    }
    layout->addWidget(label, 0, Qt::AlignVCenter);
    return stack;
}

QWidget *OVUIUtilities::stackViewStyleForTableViewCellWithIcon(const QIcon &icon, const QString &title,
                                                              QLabel *imageView, QLabel *label)
{
    auto *stack = new QWidget;
    auto *layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (label) {
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A narrow row cuts the title at its end; the whole title stays in the tooltip.
        label->setText(title);
        label->setToolTip(title);
    }
    if (imageView) {
        if (!icon.isNull()) {
            QIcon templateIcon = icon;
            templateIcon.setIsMask(true);
            const QColor tint = label ? label->palette().color(QPalette::WindowText)
                                      : imageView->palette().color(QPalette::WindowText);
            imageView->setPixmap(OVTemplateImage::tinted(templateIcon.pixmap(16, 16), tint));
            imageView->show();
        } else {
            imageView->setGeometry(0, 0, 0, 0);
            imageView->hide();
        }
    }
    if (!title.isEmpty()) {
        if (imageView)
            layout->addWidget(imageView);
        if (label)
            layout->addWidget(label, 1);
    }
    return stack;
}

QStringList OVUIUtilities::iconTablePaths()
{
    const QDir icons(QDir(OVBundle::resourcesFolderPath()).filePath(QStringLiteral("icons")));
    QStringList paths;
    for (const char *table : kIconTables)
        paths << icons.filePath(QLatin1String(table));
    return paths;
}

QIcon OVUIUtilities::iconImageWithName(const QString &name)
{
    if (name.isEmpty())
        return {};
    // The resources folder found once for the tables and the file.
    const QDir icons(QDir(OVBundle::resourcesFolderPath()).filePath(QStringLiteral("icons")));
    QString imageName;
    for (const char *table : kIconTables) {
        imageName = mappedIconName(icons, QLatin1String(table), name);
        if (!imageName.isEmpty())
            break;
    }
    if (imageName.isEmpty())
        imageName = name;
    // Names come from the tables and from code only, but stay inside the icons folder anyway.
    if (imageName.contains(QLatin1Char('/')) || imageName.contains(QLatin1String("..")))
        return {};
    QIcon icon;
    for (const QString &extension : {QStringLiteral(".svg"), QStringLiteral(".png")}) {
        const QString path = icons.filePath(imageName + extension);
        if (QFileInfo::exists(path)) {
            icon = extension == QLatin1String(".svg") ? QIcon(new OVSvgIconEngine(path)) : QIcon(path);
            break;
        }
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(imageName);
    if (icon.isNull())
        return {};
    icon.setIsMask(true);
    return icon;
}

QSize OVUIUtilities::sizeOfView(const QWidget *view)
{
    return view ? view->size() : QSize();
}

void OVUIUtilities::setOpacity(QWidget *widget, qreal opacity)
{
    if (opacity >= 1.0 || qFuzzyCompare(opacity, 1.0)) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
