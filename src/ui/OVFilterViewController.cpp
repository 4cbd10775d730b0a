/*
 * Sets up the frame of the filter sheet at construction and leaves the title, options and table to
 * the first showing. loadViewIfNeeded() runs viewDidLoad() once, and that calls the hooks a module
 * sheet overrides. From then on the table asks this object for its rows, which filterCell() makes,
 * and reports a choice that ends in didSelectFilterRow(). Colours are applied at loading and again
 * at each colour-schema notification.
 */
#include "ui/OVFilterViewController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSortController.h"
#include "ui/OVTableView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

OVFilterViewController::OVFilterViewController(OVSortController *sortController, QWidget *parent)
    : QWidget(parent)
    , m_sortController(sortController)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_navigationBar = OVUIUtilities::createTitledNavigationBar(this, QStringLiteral("navigationBar"), 22, 50, QString(),
                                                               &m_titleLabel);
    layout->addWidget(m_navigationBar);
    m_bodyView = new QWidget(this);
    m_bodyView->setObjectName(QStringLiteral("bodyView"));
    auto *body = new QVBoxLayout(m_bodyView);
    body->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bodyView, 1);
    resize(540, 620);
    // The sheet's bar and its close button are the screen's own.
    setProperty("ovSheetHasCloseControl", true);
    // Lets the sheet itself take the keyboard focus, so that Escape can reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
}

OVFilterViewController::~OVFilterViewController()
{
    // The token is set only at the end of viewDidLoad(), so a sheet that was never loaded has
    // nothing to remove.
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVFilterViewController::showEvent(QShowEvent *event)
{
    // Loading comes before the base handling, so the sheet has its content when it first appears.
    // If presentAsFormSheet() loaded it already, this does nothing.
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

void OVFilterViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the call, so a hook that shows the sheet or asks for loading again returns at
    // once instead of building a second table.
    m_viewLoaded = true;
    viewDidLoad();
}

// The order matters. The options are loaded before reloadData() so the row count is right, and the
// close button and table exist before updateColorScheme() hands them to the theme. Registering
// last means no notification can find the sheet half built. As this runs after construction, the
// hooks reach the module's overrides; an override of this method has to call it to get any of
// that.
void OVFilterViewController::viewDidLoad()
{
    const QString title = QCoreApplication::translate("Localizable", "Filters");
    setWindowTitle(title);
    m_titleLabel->setText(title);
    loadSortOptions();
    loadFilterViewModes();
    setUpCloseButton();
    setUpTableView();
    layoutTableView();
    updateColorScheme();
    m_tableView->reloadData();
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
}

void OVFilterViewController::setUpCloseButton()
{
    m_closeButton = new QAction(OVTemplateImage::tinted(OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")), QColor(Qt::white)),
                                QCoreApplication::translate("Localizable", "Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_closeButton, &QAction::triggered, this, &OVFilterViewController::closeAction);
    // The close button is the bar's only right item.
    m_navigationBar->addAction(m_closeButton);
    // The bar makes its own widget for the action; giving it the same object name lets it be found
    // by name as well as the action.
    if (QWidget *button = m_navigationBar->widgetForAction(m_closeButton))
        button->setObjectName(QStringLiteral("closeButton"));
}

void OVFilterViewController::setUpTableView()
{
    // Made without a parent. The module's layoutTableView() has to place it, normally in
    // bodyView(), as the base version does nothing.
    m_tableView = new OVTableView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    QPalette palette = m_tableView->palette();
    palette.setColor(QPalette::Mid, QColor(Qt::darkGray));
    m_tableView->setPalette(palette);
    // The identifier has to be the one filterCell() dequeues by; with another, this factory would
    // not serve its rows.
    m_tableView->registerCellFactory(QStringLiteral("cell"), [](const QString &identifier) { return new OVFilterCellView(identifier); });
}

// The default row, for sheets that don't make their own: the option text at the row's index, with
// images that follow the cell's own selected and ascending state. A row outside m_sortArray gets
// an empty title, since value() returns a default string there.
OVTableCell *OVFilterViewController::filterCell(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVTableCell *dequeued = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("cell"));
    auto *cell = qobject_cast<OVFilterCellView *>(dequeued);
    if (!cell) {
        // A dequeued cell of another type is not handed to the table, so it is freed here and a
        // plain cell takes its place. Deleting null is harmless when nothing was dequeued.
        delete dequeued;
        return new OVTableCell;
    }
    cell->titleLabel()->setText(m_sortArray.value(indexPath.row));
    const bool selected = cell->isSelected();
    cell->setCheckmarkImage(OVKitIcons::iconImageWithName(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circlebadge")));
    cell->setSortDirectionImage(selected ? OVKitIcons::iconImageWithName(cell->ascending() ? QStringLiteral("ascendingIcon")
                                                                                          : QStringLiteral("descendingIcon"))
                                         : QIcon());
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        const QColor cellColor = theme->colorForName(QStringLiteral("tableDocumentCellColor"));
        // A theme without this colour gives an invalid one; the cell then keeps the background it
        // has.
        if (cellColor.isValid())
            cell->setBackgroundColor(cellColor);
    }
    return cell;
}

// Needs the table and the close button, so it must not be called before viewDidLoad() has set them
// up. Without a theme all colours stay as they are.
void OVFilterViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("navigationbarColor")));
    setPalette(palette);
    // A child widget does not paint its window colour unless told to, so the palette change alone
    // would not show when the sheet sits inside a dialog.
    setAutoFillBackground(true);
    theme->customizeTableView(m_tableView, OVUITheme::TableStyleDocument);
    theme->customizeBarButtonItem(m_closeButton);
    theme->customizeNavigationBar(m_navigationBar);
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
    m_titleLabel->setPalette(titlePalette);
}

void OVFilterViewController::closeAction()
{
    // Shown as a sheet the screen sits in a dialog of its own: that dialog goes.
    QWidget *sheet = window();
    // Inside a QDialog, window() is that dialog and it is closed whole. After
    // presentAsFormSheet(), window() is the sheet itself, so the sheet closes. Embedded in a
    // window that is no dialog, only the sheet closes and the window stays.
    if (sheet != this && qobject_cast<QDialog *>(sheet))
        sheet->close();
    else
        close();
}

void OVFilterViewController::presentAsFormSheet(QWidget *parentViewController)
{
    loadViewIfNeeded();
    // The Dialog flag makes the sheet a window of its own although it has a parent, which then
    // owns it. setParent() also hides the widget and moves it, so centring and show() have to come
    // after.
    setParent(parentViewController ? parentViewController->window() : nullptr, Qt::Dialog);
    // Blocks input to the parent's window only, not to the app's other windows.
    setWindowModality(Qt::WindowModal);
    OVUIUtilities::centreWindowOverParent(this, parentViewController);
    show();
    raise();
    activateWindow();
    setFocus();
}

void OVFilterViewController::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes; with Shift or another modifier the key goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The section is ignored: each one would show the full list of options.
int OVFilterViewController::numberOfRowsInSection(OVTableView *, int) { return int(m_sortArray.size()); }

OVTableCell *OVFilterViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    return filterCell(tableView, indexPath);
}

void OVFilterViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) { didSelectFilterRow(indexPath); }

// Sets everything on the cell that an earlier use may have left. For selected true, ascending
// false and showsDirection true it shows "checkmark.circle.fill" and "descendingIcon"; with
// showsDirection false the direction name is empty and a null icon clears the image.
void OVFilterViewController::configureOptionCell(OVFilterCellView *cell, const QString &text, bool selected, bool ascending,
                                                 bool showsDirection)
{
    cell->setMinimumHeight(44);
    cell->setSelected(selected, false);
    cell->setAscending(ascending);
    cell->updateColorScheme();
    cell->titleLabel()->setText(text);
    const QString checkmark = selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circlebadge");
    cell->setCheckmarkImage(OVKitIcons::iconImageWithName(checkmark));
    cell->setProperty("ovCheckmarkName", checkmark);
    const QString direction = showsDirection ? (ascending ? QStringLiteral("ascendingIcon") : QStringLiteral("descendingIcon")) : QString();
    cell->setSortDirectionImage(direction.isEmpty() ? QIcon() : OVKitIcons::iconImageWithName(direction));
    cell->setProperty("ovSortImageName", direction);
    // Stays last: setSelected() and updateColorScheme() above both put the document background on
    // the cell and would overwrite this colour.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        const QColor background = theme->colorForName(QStringLiteral("tableDocumentCellColor"));
        if (background.isValid())
            cell->setBackgroundColor(background);
    }
}
