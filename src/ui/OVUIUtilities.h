#pragma once

#include "ui/OVAlertAction.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class OVAlertController;
class QAction;
class OVNavigationController;
class OVSnackbarView;
class QDialog;
class QLabel;
class QLineEdit;
class QToolBar;
class QWidget;

// The screen half of OVUtilities: the app's standard alerts, presenting a screen as popover,
// form sheet or child, the app-wide blocking activity indicator, the snackbar, layout queries
// and the icon lookup through the shipped mapping tables. Screens of every subsystem call these
// instead of building their own, so alerts and sheets look the same everywhere. Main thread,
// except where said.
class OVUIUtilities
{
public:
    // Alerts: a modal message box in a window of its own above the app, action titles in the
    // system blue. Every variant ends in the one with a list of actions.
    static void showAlertWithTitle(const QString &title, const QString &message);
    static OVAlertController *showAlertWithTitle(const QString &title, const QString &message,
                                                 std::function<void()> completionHandler);
    static OVAlertController *showAlertWithTitle(const QString &title, const QString &message,
                                                 const QList<OVAlertAction> &actions);
    // "Settings" (opens the settings screen through the installed handler) and "Cancel".
    static void showAlertToSettings(const QString &title, const QString &message);
    static void setOpenSettingsHandler(std::function<void()> handler);
    // Opens the app's settings screen through the installed handler; false without one.
    static bool openSettings();

    // Presentation.
    static void showControllerAsPopover(QWidget *controller, QWidget *parentController, QWidget *sourceView,
                                        const QRect &sourceRect);
    static void showControllerAsPopover(QWidget *controller, QWidget *parentController, QWidget *sourceView);
    // The controller inside a new navigation controller with the black bar, in a modal sheet in
    // the middle of the parent's window (the root screen when none), closed by its "Done" button
    // (or the screen's own close control) and by Escape. Returns the sheet.
    static QDialog *showControllerAsFormSheet(QWidget *controller, QWidget *parentController);
    static QDialog *showNavigationControllerAsFormSheet(OVNavigationController *navigationController,
                                                        QWidget *parentController);
    // Keeps a sheet of showControllerAsFormSheet for showing again: closing it hides it instead of
    // deleting it (the window under it gets the keyboard back all the same).
    static void keepSheet(QDialog *sheet);
    // Shows a kept sheet again as a new one shows: at its size, in the middle over its window,
    // edged in the current theme, the keyboard on its first control.
    static void showKeptSheet(QDialog *sheet);
    // The controller inside a new navigation controller with the black bar, in a form sheet of
    // the given content size centred over the parent. The bar's right button becomes the close
    // button ("closeButton", no text, "Close" tip) that calls onClose instead of closing the
    // sheet. The navigation controller is returned through navigationController.
    static QDialog *showControllerAsClosableSheet(QWidget *controller, QWidget *parentController, const QSize &contentSize,
                                                  std::function<void()> onClose,
                                                  OVNavigationController **navigationController);
    // Closes whatever shows the screen: its sheet, else its navigation controller, else itself.
    static void closeSheetOf(QWidget *controller, QDialog *sheet, QWidget *navigationController);
    // Takes the screen away as its opener showed it: popped when pushed onto a navigation
    // controller above its root, else the sheet or window that holds it is closed, else it is
    // hidden.
    static void dismiss(QWidget *controller);
    // The close mark from the shipped tables, or the kit's own when they have none.
    static QIcon closeIcon();
    // Where a popover shown for the anchor may stand, in global coordinates: the anchor's window
    // (the active window without an anchor), within the screen's free area. Empty when neither is
    // known.
    static QRect popoverArea(QWidget *anchor);
    // The position nearest to the wanted one at which a popover of that size lies inside the area
    // (its top-left corner where it is larger than the area).
    static QPoint positionInside(const QPoint &wanted, const QSize &size, const QRect &area);
    // Moves a window (a sheet, an alert) to the middle of the parent's window, or of the root
    // screen's window, or of the screen; a window larger than that area is made to fit.
    static void centreWindowOverParent(QWidget *window, QWidget *parent);
    static void addControllerAsChild(QWidget *child, QWidget *parentController, QWidget *containerView);
    static void configureSameBoundsConstraintsForParentView(QWidget *parentView, QWidget *childView);
    // Distances as given: insets on the trailing and bottom side are negative numbers.
    static void configureConstraintsForParentView(QWidget *parentView, QWidget *childView, int top, int bottom,
                                                  int leading, int trailing);
    // A pane's own navigation bar: fixed in place, with a bold title label centred across it.
    // The label is returned through titleLabel, the action that holds it through titleAction.
    static QToolBar *createTitledNavigationBar(QWidget *owner, const QString &objectName, int iconSize,
                                               int minimumHeight, const QString &title, QLabel **titleLabel,
                                               QAction **titleAction = nullptr);
    // The root screen of the app's current window, or null without a window.
    static QWidget *rootViewController();

    // The app-wide blocking indicator; may be called from any thread.
    static void startActivityIndicator();
    static void stopActivityIndicator();
    static QWidget *activityIndicator();

    // Replaces a snackbar already on the screen; it stays 3 s and fades out over 3 s more.
    static OVSnackbarView *showSnackbarOnViewController(QWidget *viewController, const QString &text,
                                                        const QIcon &image = QIcon());
    static void hideSnackbar(OVSnackbarView *snackbar);
    static QLineEdit *textFieldForSearchBar(QWidget *searchBar);
    // The pulsing dot that tells whether peers are connected to the shared store.
    static QWidget *isConnectedCircleView();
    // A screen title led by that dot and, when given, an image: semibold 17 points in the
    // theme's text colour, 90 points wide in compact mode, 600 otherwise.
    static QWidget *createIsConnectedTitleViewWithTitleText(const QString &titleText, const QIcon &image,
                                                            bool isCompactMode);
    // A row of icon and title for a table cell: the icon as a template image, hidden without
    // one; the title in 12 points, cut at the tail. The two are added only for a non-empty
    // title. The caller's image view and label become children of the returned row.
    static QWidget *stackViewStyleForTableViewCellWithIcon(const QIcon &icon, const QString &title, QLabel *imageView,
                                                           QLabel *label);

    // Draws the widget (and its children) at the opacity through an opacity effect; at 1 the
    // effect goes, so a fully shown widget paints as if none had been set.
    static void setOpacity(QWidget *widget, qreal opacity);

    // Layout queries: the window is compact below 700 points of width; a window higher than
    // wide is portrait.
    static bool isCompactMode();
    // The size of a view; empty for none. For logic that must report a screen's size.
    static QSize sizeOfView(const QWidget *view);
    // The reference view's window, else the current window, else the first window on screen
    // decides; PrimaryOrientation when none does (unknown).
    static Qt::ScreenOrientation checkInterfaceOrientationForLayoutFromReferenceView(QWidget *view);
    // Portrait for a known portrait orientation; with none known, portrait too (as a device
    // lying flat or of unknown attitude counts).
    static bool checkIsInterfacePortraitForLayoutFromReferenceView(QWidget *view);
    // Whether the screen sits in the tab bar's overflow list. The classic tab bar scrolls its
    // tabs instead of folding them into such a list, so only a stack carrying a controller of
    // the class "OVMoreListController" answers yes.
    static bool isEmbeddedInMoreListControllerWithNavigationController(OVNavigationController *navigationController);

    // The icon of a name used in code: "iconMappingCustom.plist" wins over "iconMapping.plist",
    // an entry with the empty text counts as absent, an unmapped name stands for itself; the
    // image comes from the shipped icons, else from the desktop's icon theme. A template (tinted)
    // icon, or a null icon when there is none.
    static QIcon iconImageWithName(const QString &name);
    // The mapping tables the lookup reads, the app's own first (it may be missing).
    static QStringList iconTablePaths();
};
