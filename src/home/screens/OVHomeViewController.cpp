/*
 * Runs the home screen: a header with logo, clock and buttons, a column of collapsible panels,
 * favourites, news and a version footer. Actions mostly write OVLayoutConstraint values, and
 * layoutSubviews() turns these into geometry. updateLayout() resets the panels for the current
 * size classes, while a plain resize just lays out again. Theme, login, store and connection
 * events refresh their own part of the screen, several of them through queued updates that merge
 * repeated calls. The news page and the first look at connections wait for the first paint.
 */
#include "home/screens/OVHomeViewController.h"
#include "core/OVDeviceLinkNames.h"
#include "core/OVPeerStoreNames.h"
#include "network/OVSessionCredentials.h"
#include "ui/OVWidgetCell.h"
#include "ui/OVWidgetTableViewController.h"

#include "authentication/screens/OVUserInfoViewController.h"
#include "core/OVBundle.h"
#include "core/OVDeviceIdiom.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "diagnostics/screens/OVSettingsViewController.h"
#include "home/screens/OVMessageCenterViewHostingController.h"
#include "home/screens/OVWidgetManagerViewController.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "news/OVNewsPageDocument.h"
#include "news/OVNewsSynchronizer.h"
#include "news/screens/OVMessageCenterView.h"
#include "news/screens/OVNewsViewController.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVSynchronizeViewController.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "ui/OVAppStyle.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVHelpButtonAppearance.h"
#include "ui/OVHelpManager.h"
#include "ui/OVKeptDrawing.h"
#include "ui/OVLayoutConstraint.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVRoundedView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUTCTimeView.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kHomeMargin = 16;
// The vertical space between two panels of the column; a panel of height 0 takes no gap.
constexpr int kHomePanelGap = 10;
// The height of a widget's row (OVWidgetTableViewController lays its rows out at it).
constexpr int kHomeWidgetRowHeight = 28;
// The logo's box in the header. The picture is prepared at twice this size, 300 by 88 pixels, for
// a device pixel ratio of 2.
constexpr int kHomeLogoWidth = 150;
constexpr int kHomeLogoHeight = 44;
constexpr int kHomeButtonSide = 44;
constexpr int kHomeCollapseButtonSide = OVAppStyle::minimumTapSize;
constexpr int kHomeBuildRowHeight = 22;
constexpr int kHomeFadeMilliseconds = 350;
constexpr double kHomeFavoritesCornerRadius = 10;
constexpr int kHomePanelAnimationMilliseconds = 200;
// A logo larger than this is not a logo: decoding it would take the memory of the whole app.
constexpr qint64 kHomeLogoMaximumPixels = 4096LL * 4096LL;

// A collapse button's checked state is its panel's "collapsed" (selected), which only the
// panel actions set: a tap does not flip it by itself.
class OVHomeCollapseButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    // The click signal still fires, and the action connected to it calls setChecked() with the
    // state its panel really has.
    void nextCheckState() override {}
};

// Makes a square button with an icon of two thirds of its side: a side of 44 gives an icon of 29.
// Collapse buttons get the subclass that doesn't toggle itself.
QToolButton *makeHomeButton(QWidget *parent, const QString &objectName, int side, bool collapse = false)
{
    QToolButton *button = collapse ? new OVHomeCollapseButton(parent) : new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFixedSize(side, side);
    button->setIconSize(QSize(side * 2 / 3, side * 2 / 3));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An image file of plausible size, or null: a broken or enormous file falls through to the next
// source of the logo.
QImage homeLoadLogoFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // The size comes from the file's header, so the limit is checked before any pixels are
    // decoded. A format that can't tell its size is refused as well.
    const QSize size = reader.size();
    // Multiplied as 64-bit numbers: 65536 by 65536 would overflow an int and could slip under the
    // limit.
    if (!size.isValid() || qint64(size.width()) * size.height() > kHomeLogoMaximumPixels)
        return {};
    QImage image = reader.read();
    return image.isNull() ? QImage() : image;
}

// Sets a widget's opacity through a graphics effect that is made when first needed and reused
// during a fade. At full opacity the effect is removed, so the widget paints directly again.
void homeSetAlpha(QWidget *widget, double alpha)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (alpha >= 1) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
    // An invisible button takes no tap.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, alpha <= 0);
}

}

// Creates the widgets and constraints with their starting values, connects them, and then calls
// viewDidLoad(). Qt parents own them, so the destructor has just the observers to remove.
OVHomeViewController::OVHomeViewController(QWidget *parent)
    : QWidget(parent), m_helpManager(new OVHelpManager(this)), m_orvantaLogoImageView(new QLabel(this)),
      m_utcTimeView(new OVUTCTimeView(this)), m_testingModeLabel(new QLabel(this)),
      m_synchronizeView(new OVRoundedView(this)), m_userInfoView(new OVRoundedView(this)),
      m_libraryInfoView(new OVRoundedView(this)), m_newsTickerView(new OVRoundedView(this)),
      m_favoritesView(new QWidget(this)), m_buildNumberLabel(new QLabel(this)), m_buildNumberTextField(new QLineEdit(this)),
      m_buildDateLabel(new QLabel(this)), m_buildDateTextField(new QLineEdit(this)), m_buttonsStackView(new QWidget(this)),
      m_synchronizeViewHeightConstraint(new OVLayoutConstraint(synchronizeViewHeight, this)),
      m_synchronizeViewWidthConstraint(new OVLayoutConstraint(collapseViewWidth, this)),
      m_userInfoViewHeightConstraint(new OVLayoutConstraint(userInfoViewHeight, this)),
      m_userInfoViewWidthConstraint(new OVLayoutConstraint(collapseViewWidth, this)),
      m_libraryInfoViewHeightConstraint(new OVLayoutConstraint(libraryInfoViewHeight, this)),
      m_libraryInfoViewWidthConstraint(new OVLayoutConstraint(collapseViewWidth, this)),
      m_buttonStackViewTopToOrvantaIconBottomConstraint(new OVLayoutConstraint(8, this)),
      m_safeAreaBottomConstraints(new OVLayoutConstraint(4, this)), m_buttonsCenterYConstraint(new OVLayoutConstraint(0, this)),
      m_syncViewTopConstraint(new OVLayoutConstraint(10, this)), m_fadeTimer(new QTimer(this))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVHomeViewController"));

    m_orvantaLogoImageView->setObjectName(QStringLiteral("orvantaLogoImageView"));
    m_orvantaLogoImageView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
    m_testingModeLabel->setObjectName(QStringLiteral("testingModeLabel"));
    QFont markerFont = m_testingModeLabel->font();
    markerFont.setBold(true);
    m_testingModeLabel->setFont(markerFont);
    m_testingModeLabel->hide();

    // The row of buttons, in its stack.
    m_buttonsStackView->setObjectName(QStringLiteral("buttonsStackView"));
    // The logo's row is this screen's bar: a banner rests below it.
    for (QWidget *row : std::initializer_list<QWidget *>{m_orvantaLogoImageView, m_buttonsStackView})
        row->setProperty("ovTopBar", true);
    auto *stack = new QHBoxLayout(m_buttonsStackView);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_favoritesButton = makeHomeButton(m_buttonsStackView, QStringLiteral("favoritesButton"), kHomeButtonSide);
    m_messageButton = makeHomeButton(m_buttonsStackView, QStringLiteral("messageButton"), kHomeButtonSide);
    m_settingsButton = makeHomeButton(m_buttonsStackView, QStringLiteral("settingsButton"), kHomeButtonSide);
    m_helpButton = makeHomeButton(m_buttonsStackView, QStringLiteral("helpButton"), kHomeButtonSide);
    // makeHomeButton() fixed the width at 44. The help button may show text instead of an icon, so
    // its upper limit is lifted again.
    m_helpButton->setMinimumWidth(kHomeButtonSide);
    m_helpButton->setMaximumWidth(QWIDGETSIZE_MAX);
    m_brightnessButton = makeHomeButton(m_buttonsStackView, QStringLiteral("brightnessButton"), kHomeButtonSide);
    m_favoritesButton->setToolTip(OVLocalizedString("Favorites"));
    m_messageButton->setToolTip(OVLocalizedString("Notifications"));
    m_settingsButton->setToolTip(OVLocalizedString("Settings"));
    m_helpButton->setToolTip(OVLocalizedString("Help"));
    m_brightnessButton->setToolTip(OVLocalizedString("Brightness"));
    for (QToolButton *button : {m_favoritesButton, m_messageButton, m_settingsButton, m_helpButton, m_brightnessButton})
        stack->addWidget(button);
    m_collapseButton = makeHomeButton(this, QStringLiteral("collapseButton"), kHomeButtonSide);
    m_collapseButton->setIconSize(QSize(32, 32));

    // The panels and their collapse buttons.
    m_synchronizeView->setObjectName(QStringLiteral("synchronizeView"));
    m_userInfoView->setObjectName(QStringLiteral("userInfoView"));
    m_libraryInfoView->setObjectName(QStringLiteral("libraryInfoView"));
    m_newsTickerView->setObjectName(QStringLiteral("newsTickerView"));
    m_favoritesView->setObjectName(QStringLiteral("favoritesView"));
    // Collapse buttons are children of the screen, not of their panels. That way they aren't
    // clipped by a panel, and layoutSubviews() has to place and raise them itself.
    m_synchronizeCollapseButton = makeHomeButton(this, QStringLiteral("synchronizeCollapseButton"), kHomeCollapseButtonSide, true);
    m_userInfoCollapseButton = makeHomeButton(this, QStringLiteral("userInfoCollapseButton"), kHomeCollapseButtonSide, true);
    m_libraryInfoCollapseButton = makeHomeButton(this, QStringLiteral("libraryInfoCollapseButton"), kHomeCollapseButtonSide, true);
    m_newsTickerCollapseButton = makeHomeButton(this, QStringLiteral("newsTickerCollapseButton"), kHomeCollapseButtonSide, true);
    for (QToolButton *button : {m_synchronizeCollapseButton, m_userInfoCollapseButton, m_libraryInfoCollapseButton,
                                m_newsTickerCollapseButton}) {
        // Checkable so that the checked state can stand for "collapsed" and pick the icon through
        // the toggled signal.
        button->setCheckable(true);
        button->setIconSize(QSize(16, 16));
    }

    // Version and build date.
    m_buildNumberLabel->setObjectName(QStringLiteral("buildNumberLabel"));
    m_buildDateLabel->setObjectName(QStringLiteral("buildDateLabel"));
    // The line edits serve as plain text: read-only, without a frame and outside the focus order.
    for (QLineEdit *field : {m_buildNumberTextField, m_buildDateTextField}) {
        field->setReadOnly(true);
        field->setFrame(false);
        field->setFocusPolicy(Qt::NoFocus);
    }
    m_buildNumberTextField->setObjectName(QStringLiteral("buildNumberTextField"));
    m_buildDateTextField->setObjectName(QStringLiteral("buildDateTextField"));

    connect(m_favoritesButton, &QToolButton::clicked, this, &OVHomeViewController::favoritesButtonAction);
    connect(m_messageButton, &QToolButton::clicked, this, &OVHomeViewController::messagesButtonAction);
    connect(m_settingsButton, &QToolButton::clicked, this, &OVHomeViewController::settingsButtonAction);
    connect(m_helpButton, &QToolButton::clicked, this, &OVHomeViewController::helpButtonAction);
    connect(m_brightnessButton, &QToolButton::clicked, this, &OVHomeViewController::brightnessButtonAction);
    connect(m_collapseButton, &QToolButton::clicked, this, &OVHomeViewController::collapseOrExpandAction);
    connect(m_synchronizeCollapseButton, &QToolButton::clicked, this, &OVHomeViewController::synchronizeCollapseButtonAction);
    connect(m_userInfoCollapseButton, &QToolButton::clicked, this, &OVHomeViewController::userInfoCollapseButtonAction);
    connect(m_libraryInfoCollapseButton, &QToolButton::clicked, this, &OVHomeViewController::libraryInfoCollapseButtonAction);
    connect(m_newsTickerCollapseButton, &QToolButton::clicked, this, &OVHomeViewController::newsTickerCollapseButtonAction);
    // A change to one of these constraints asks for a layout, and scheduleLayout() merges a burst
    // of changes into one pass. The footer and button-row constraints are missing here because
    // they are made anew later and connected where that happens.
    for (OVLayoutConstraint *constraint :
         {m_synchronizeViewHeightConstraint, m_synchronizeViewWidthConstraint, m_userInfoViewHeightConstraint,
          m_userInfoViewWidthConstraint, m_libraryInfoViewHeightConstraint, m_libraryInfoViewWidthConstraint,
          m_buttonStackViewTopToOrvantaIconBottomConstraint, m_safeAreaBottomConstraints, m_buttonsCenterYConstraint,
          m_syncViewTopConstraint})
        connect(constraint, &OVLayoutConstraint::changed, this, &OVHomeViewController::scheduleLayout);

    // The fade of the button row follows the app's clock, so it can be stepped.
    m_fadeTimer->setInterval(16);
    connect(m_fadeTimer, &QTimer::timeout, this, [this] {
        // Progress comes from the elapsed time, not from a count of ticks: 175 ms of 350 gives
        // 0.5, even when ticks were late. The bounds hold it between 0 and 1 if the clock is moved
        // back or runs past the end.
        const qint64 elapsed = m_fadeStart.msecsTo(OVClock::now());
        const double progress = qBound(0.0, double(elapsed) / kHomeFadeMilliseconds, 1.0);
        setButtonsAlpha(m_fadeFrom + (m_fadeTo - m_fadeFrom) * progress);
        if (progress >= 1)
            m_fadeTimer->stop();
    });

    // Comes last because it uses the widgets, constraints and timer set up above.
    viewDidLoad();
}

OVHomeViewController::~OVHomeViewController()
{
    removeObservers();
}

// Takes the size classes from the nearest home navigation controller above the screen. Without
// one, they are derived from the screen's own size, so the layout code always has traits to work
// with.
OVTraitCollection OVHomeViewController::traitCollection() const
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *navigation = qobject_cast<OVHomeNavigationController *>(ancestor))
            return navigation->overrideTraitCollectionForChildViewController();
    }
    const OVUserInterfaceIdiom idiom = OVCurrentUserInterfaceIdiom();
    // Phones are handled here because traitsForSize() calls a phone regular in height whatever its
    // orientation. By this branch a phone of 844 by 390 is compact in height, one of 390 by 844
    // regular.
    if (idiom == OVUserInterfaceIdiom::Phone) {
        OVTraitCollection traits;
        traits.userInterfaceIdiom = idiom;
        traits.horizontalSizeClass = OVUserInterfaceSizeClass::Compact;
        traits.verticalSizeClass = width() > height() ? OVUserInterfaceSizeClass::Compact : OVUserInterfaceSizeClass::Regular;
        return traits;
    }
    return OVHomeNavigationController::traitsForSize(idiom, width(), height());
}

// ---- Loading and appearing ----------------------------------------------------------------------

void OVHomeViewController::viewDidLoad()
{
    // Fetched first: the message count, the news lookup and the store observers below depend on
    // it. Each of them copes with a null context.
    m_managedObjectContext = OVPersistency::sharedPersistency()->managedObjectContext();
    // The children go in before the layout and the theme, as updateLayout() also moves constraints
    // inside the synchronise controller.
    embedChildControllers();
    setupLabels();
    setupCollapseButtonImages();
    addObservers();
    // Drawn now as well, so that the first paint already has the icon.
    updateMessageButtonImage();
    refreshMessageButton();
    updateColorScheme();
    updateLayout();
    if (OVIsPadIdiom()) {
        m_syncViewTopConstraint->setConstant(10);
        m_buttonsCenterYConstraint->setConstant(0);
        // The collapse button shows only where the screen is regular both ways: it takes its
        // icon when it first shows (layoutButtonsForPad).
    } else {
        // A phone doesn't fold its buttons. The hidden state matters beyond looks:
        // layoutSubviews() takes a shown collapse button as the sign that the row drops down from
        // the header.
        m_collapseButton->hide();
    }
}

void OVHomeViewController::embedChildControllers()
{
    // The synchronise panel keeps its full height inside the panel, which clips it: collapsed, it
    // shows the panel's top 100 points with the status line and the button moved up.
    m_synchronizeViewController = new OVSynchronizeViewController(m_synchronizeView);
    // Placed by hand, as a layout would squeeze it into the collapsed panel. layoutSubviews() sets
    // the geometry again in each pass.
    m_synchronizeViewController->setGeometry(0, 0, m_synchronizeView->width(), int(synchronizeViewHeight));

    m_userInfoViewController = new OVUserInfoViewController(m_userInfoView);
    OVUIUtilities::addControllerAsChild(m_userInfoViewController, this, m_userInfoView);
    // Room for the panel's collapse button at its trailing edge.
    if (m_userInfoView->layout())
        m_userInfoView->layout()->setContentsMargins(0, 0, kHomeCollapseButtonSide - 8, 0);

    // The news page brings the web engine: it is made once the app's first screen has painted,
    // and only once there is news to show.
    OVFirstPaintGate::runAfterFirstPaint(this, [this] { showNewsPage(); });

    m_widgetManagerViewController = new OVWidgetManagerViewController(m_libraryInfoView);
    OVUIUtilities::addControllerAsChild(m_widgetManagerViewController, this, m_libraryInfoView);
    // The panel's collapse button stands over the widgets' trailing edge: no caption runs under it.
    m_widgetManagerViewController->setTrailingInset(kHomeCollapseButtonSide);

    m_favoritesViewController = OVFavoritesViewController::createFavoritesViewController();
    // The favourites controller can be null; layoutSubviews() then keeps the favourites area
    // hidden.
    if (m_favoritesViewController) {
        OVUIUtilities::addControllerAsChild(m_favoritesViewController, this, m_favoritesView);
        // Selections in the embedded list arrive at the same delegate method as those in the
        // popover, which tells the two apart by the controller.
        m_favoritesViewController->setDelegate(this);
        m_favoritesViewController->setHideDismissButton(true);
        // The embedded list has no editing, closing or adding controls.
        m_favoritesViewController->loadViewIfNeeded();
        // Each control is tested for null before it is hidden.
        for (QWidget *control : {static_cast<QWidget *>(m_favoritesViewController->editButton()),
                                 static_cast<QWidget *>(m_favoritesViewController->dismissButton()),
                                 static_cast<QWidget *>(m_favoritesViewController->addFavoriteButton())}) {
            if (control) {
                control->hide();
                control->setProperty("hiddenByHome", true);
            }
        }
    }
}

void OVHomeViewController::showNewsPage()
{
    // Both the first-paint callback and a change in the store can lead here, so an existing page
    // ends the call.
    if (m_newsTickerViewController)
        return;
    // The page costs the web engine: a second of the main thread and a quarter of a gigabyte.
    // Without news it would only say so, which the panel says instead, until news is stored.
    if (!hasNewsToShow()) {
        showNoNewsText();
        return;
    }
    OVSynchronizeModule *newsSynchronizer = nullptr;
    // Takes the first registered synchroniser of the news type. With none registered, the page is
    // made with a null one.
    for (OVSynchronizeModule *module : OVSynchronizationManager::shared()->synchronizeModules()) {
        if (dynamic_cast<OVNewsSynchronizer *>(module)) {
            newsSynchronizer = module;
            break;
        }
    }
    m_newsTickerViewController = new OVNewsViewController(newsSynchronizer);
    OVUIUtilities::addControllerAsChild(m_newsTickerViewController, this, m_newsTickerView);
    m_newsTickerViewController->show();
    // The page now fills the panel, so the panel's button is brought back to the front.
    m_newsTickerCollapseButton->raise();
    if (m_noNewsLabel) {
        // Hidden at once, deleted when control is back in the event loop. The pointer is cleared
        // so that theme changes no longer restyle the label and newsMayHaveChanged() stops
        // waiting.
        m_noNewsLabel->hide();
        m_noNewsLabel->deleteLater();
        m_noNewsLabel = nullptr;
    }
    OVLog::info(QStringLiteral("[Home] News page made"));
}

// Applies the page's own filter to the stored news, so entries the page wouldn't show don't cause
// it to be made.
bool OVHomeViewController::hasNewsToShow() const
{
    return m_managedObjectContext
        && !OVNewsPageDocument::shownNews(CoreDataHelper::allNewsInManagedObjectContext(m_managedObjectContext)).isEmpty();
}

void OVHomeViewController::showNoNewsText()
{
    // The label is made once. A later call renews its text and style and shows it again.
    if (!m_noNewsLabel) {
        m_noNewsLabel = new QLabel(m_newsTickerView);
        m_noNewsLabel->setObjectName(QStringLiteral("noNewsLabel"));
        m_noNewsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_noNewsLabel->setMargin(0);
        m_noNewsLabel->setIndent(0);
        OVUIUtilities::addControllerAsChild(m_noNewsLabel, this, m_newsTickerView);
        m_newsTickerCollapseButton->raise();
        OVLog::info(QStringLiteral("[Home] No news to show: the news page waits for some"));
    }
    updateNoNewsText();
    m_noNewsLabel->show();
}

void OVHomeViewController::updateNoNewsText()
{
    if (!m_noNewsLabel)
        return;
    // The page's own words, in its language.
    const bool german = OVNewsViewController::pageLanguage(QLocale().name().section(QLatin1Char('_'), 0, 0)) == QLatin1String("de");
    m_noNewsLabel->setText(german ? QStringLiteral("Keine Nachrichten") : QStringLiteral("No news"));
    // As the page sets it: 14 px, its text colour for the day or the night theme at 80 %, below
    // its empty list (8 px above and below) 16 px down and 12 in, on the panel's background.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Without a theme this is false, so the label takes the night text colour on a transparent
    // background.
    const bool day = theme && theme->name() == QLatin1String("day");
    const QColor background = theme ? theme->colorForName(QStringLiteral("newsTickerBackgroundColor")) : QColor();
    // The top padding adds up to 8 + 8 + 16 = 32 px.
    m_noNewsLabel->setStyleSheet(QStringLiteral("QLabel#noNewsLabel { font-family: sans-serif; font-size: 14px; padding: %1px 12px 16px 12px;"
                                                " color: rgba(%2, 0.8); background-color: %3; }")
                                     .arg(8 + 8 + 16)
                                     .arg(day ? QStringLiteral("31, 36, 42") : QStringLiteral("216, 221, 227"))
                                     .arg(background.isValid() ? background.name() : QStringLiteral("transparent")));
}

void OVHomeViewController::newsMayHaveChanged(const OVContextSaveInfo &info)
{
    // A label without a page means the first paint is over and the panel is waiting, so news
    // stored earlier can't bring the web engine in too soon. The tests run from cheap to dear: the
    // news is fetched only after a change to the news entity.
    if (m_noNewsLabel && !m_newsTickerViewController && info.touchesEntityNamed(OVNews::entityName()) && hasNewsToShow())
        showNewsPage();
}

void OVHomeViewController::setupLabels()
{
    m_testingModeLabel->setText(OVLocalizedString("Testing Mode"));
    m_buildNumberLabel->setText(OVLocalizedString("Version:"));
    m_buildDateLabel->setText(OVLocalizedString("Build Date:"));
    // Only string values are shown. A missing key gives an invalid variant, and its field stays
    // empty.
    const QVariantMap info = OVBundle::infoDictionary();
    const QVariant buildNumber = info.value(QStringLiteral("CFBuildNumber"));
    if (buildNumber.typeId() == QMetaType::QString)
        m_buildNumberTextField->setText(buildNumber.toString());
    const QVariant buildDate = info.value(QStringLiteral("CFBuildDate"));
    if (buildDate.typeId() == QMetaType::QString)
        m_buildDateTextField->setText(buildDate.toString());
}

// Stores two icons on each collapse button and lets the checked state choose between them, so the
// actions need only call setChecked().
void OVHomeViewController::setupCollapseButtonImages()
{
    // Asks for the icon at 32 pixels and draws it into a 16-point image with pixel ratio 2, so no
    // detail is lost on a dense display.
    const auto icon16 = [](const QString &name) {
        return QIcon(QPixmap::fromImage(
            resizedImage(OVUIUtilities::iconImageWithName(name).pixmap(32, 32).toImage(), 16, 16)));
    };
    const QIcon close = icon16(QStringLiteral("collapseClose"));
    const QIcon open = icon16(QStringLiteral("collapseOpen"));
    // The icon shown follows the selected state ("collapsed"), refreshed by each action.
    for (QToolButton *button : {m_synchronizeCollapseButton, m_userInfoCollapseButton, m_libraryInfoCollapseButton}) {
        button->setProperty("normalIcon", QVariant::fromValue(open));
        button->setProperty("selectedIcon", QVariant::fromValue(close));
    }
    // The pair is swapped for the news button: checked means that the panels above or beside the
    // news are hidden, not the news itself.
    m_newsTickerCollapseButton->setProperty("normalIcon", QVariant::fromValue(close));
    m_newsTickerCollapseButton->setProperty("selectedIcon", QVariant::fromValue(open));
    for (QToolButton *button : {m_synchronizeCollapseButton, m_userInfoCollapseButton, m_libraryInfoCollapseButton,
                                m_newsTickerCollapseButton}) {
        const auto apply = [button](bool selected) {
            button->setIcon(button->property(selected ? "selectedIcon" : "normalIcon").value<QIcon>());
        };
        // The toggled signal comes only when the state changes, so the first icon has to be set by
        // hand.
        apply(button->isChecked());
        connect(button, &QToolButton::toggled, button, apply);
    }
}

void OVHomeViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    viewWillAppear();
    // viewDidAppear: once the show has gone through.
    QPointer<OVHomeViewController> self(this);
    // The weak pointer covers a screen that is deleted before the queued block runs.
    OVDispatch::async([self] {
        if (self)
            self->refreshConnectionIndicator();
    });
}

void OVHomeViewController::hideNavigationBar()
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // Stops at the nearest navigation controller; one further out keeps its bar.
        if (auto *navigation = qobject_cast<OVNavigationController *>(ancestor)) {
            navigation->setNavigationBarHidden(true);
            break;
        }
    }
}

bool OVHomeViewController::event(QEvent *event)
{
    // Hidden as soon as the screen is in its navigation controller, so the tab's first layout
    // is already its last.
    if (event->type() == QEvent::ParentChange)
        hideNavigationBar();
    return QWidget::event(event);
}

// Runs at each showing, so what it does has to be repeatable: the bar is hidden again, marker and
// dot are renewed, and the panels are reset by updateLayout().
void OVHomeViewController::viewWillAppear()
{
    hideNavigationBar();
    updateTestingModeLabel();
    refreshConnectionIndicator();
    // Size-class changes reach the layout through the main queue.
    QWidget *navigation = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor && !navigation; ancestor = ancestor->parentWidget()) {
        if (qobject_cast<OVHomeNavigationController *>(ancestor))
            navigation = ancestor;
    }
    // Connects once for each navigation controller. Without the comparison, another showing would
    // add another connection and one size change would reset the layout several times.
    if (navigation && navigation != m_observedNavigation) {
        m_observedNavigation = navigation;
        connect(static_cast<OVHomeNavigationController *>(navigation), &OVHomeNavigationController::traitCollectionDidChange,
                this, [this] {
                    // The signal is sent from within the navigation controller's resize. Queued,
                    // the update runs after that resize has finished and reads the screen's final
                    // size.
                    QPointer<OVHomeViewController> self(this);
                    OVDispatch::async([self] {
                        if (self)
                            self->updateLayout();
                    });
                });
    }
    updateLayout();
}

void OVHomeViewController::paintEvent(QPaintEvent *event)
{
    // Painted, not auto-filled: the tab around the screen still takes part in the paint.
    QPainter painter(this);
    // Fills just the part that needs painting, in the window colour that updateColorScheme() put
    // into the palette.
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
}

// Chooses between a full reset and a plain layout. updateLayout() opens the panels again, so it
// runs only when the size classes or the folding of the buttons change. Any other resize keeps the
// panels the user has collapsed.
void OVHomeViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const OVTraitCollection traits = traitCollection();
    // Without a navigation controller the screen's own size stands for its traits.
    if (!(traits == m_lastTraits) || foldsButtons() != m_buttonsFolded) {
        m_lastTraits = traits;
        updateLayout();
    } else {
        positionButtonsStackView();
        layoutSubviews();
    }
}

// ---- Layout -------------------------------------------------------------------------------------

void OVHomeViewController::updateLayout()
{
    const OVTraitCollection traits = traitCollection();
    // Remembered so that the next resize can tell whether the size classes really changed.
    m_lastTraits = traits;
    // A phone in landscape is the one case that starts with the synchronise panel at its collapsed
    // height.
    if (traits.userInterfaceIdiom == OVUserInterfaceIdiom::Phone && traits.verticalSizeClass == OVUserInterfaceSizeClass::Compact)
        collapseSynchronizeView();
    else
        expandSynchronizeView();
    // Heights go back to their full values, which also undoes a panel collapsed by hand or set to
    // 0 by the news button. That button may have hidden the collapse buttons too, so they are
    // shown again.
    m_userInfoViewHeightConstraint->setConstant(userInfoViewHeight);
    m_userInfoCollapseButton->setChecked(false);
    m_userInfoCollapseButton->show();
    m_libraryInfoViewHeightConstraint->setConstant(libraryInfoViewHeight);
    m_libraryInfoCollapseButton->setChecked(false);
    m_libraryInfoCollapseButton->show();
    m_synchronizeCollapseButton->setChecked(false);
    m_userInfoCollapseButton->setChecked(false);
    m_libraryInfoCollapseButton->setChecked(false);
    m_newsTickerCollapseButton->setChecked(false);

    // Comes before the positioning below, which depends on the folding and on the constants set
    // here.
    updateButtonStackLayout();

    // The footer's constraint is replaced in each reset. The old one lives until control returns
    // to the event loop, so it isn't destroyed in the middle of a signal.
    if (m_bottomConstraint)
        m_bottomConstraint->deleteLater();
    m_bottomConstraint = new OVLayoutConstraint(4, this);
    connect(m_bottomConstraint, &OVLayoutConstraint::changed, this, &OVHomeViewController::scheduleLayout);
    positionButtonsStackView();
    layoutSubviews();
}

// Tells whether the button row has to hide behind the collapse button. That can happen only when
// the screen is regular both ways, and then only if logo, clock and row don't fit side by side.
bool OVHomeViewController::foldsButtons() const
{
    if (!traitCollection().isRegularRegular())
        return false;
    // A wide portrait tab has the room for its buttons beside the logo and the clock: they stay
    // in the bar, drawn whole, rather than behind a chevron in the middle of it.
    const int buttons = OVHelpButtonAppearance().displayAsIcon() ? 3 : 4;
    // Three buttons take 3 * 44 + 2 * 8 = 148, four take 200. The help button makes the
    // difference: it is left out of the row when it would be an icon.
    const int row = buttons * kHomeButtonSide + (buttons - 1) * 8;
    // The margins add up to 80. With a logo of 150, a clock of 100 and four buttons, the screen
    // needs 530: at 529 the buttons fold, at 530 they stay.
    const int needed = kHomeMargin + m_orvantaLogoImageView->sizeHint().width() + kHomeMargin + m_utcTimeView->sizeHint().width()
        + 2 * kHomeMargin + row + kHomeMargin;
    return width() < needed;
}

void OVHomeViewController::updateButtonStackLayout()
{
    // Kept for resizeEvent(), which compares it with a fresh answer to notice when the row has to
    // fold or unfold.
    m_buttonsFolded = foldsButtons();
    if (OVIsPadIdiom()) {
        layoutButtonsForPad();
        m_helpButton->setVisible(!OVHelpButtonAppearance().displayAsIcon());
        // Folded or in a narrow tab, the row keeps 8 points below the logo.
        if (m_buttonsFolded || width() <= 400) {
            m_buttonStackViewTopToOrvantaIconBottomConstraint->setConstant(8);
            m_safeAreaBottomConstraints->setConstant(4);
        } else {
            // The logo ends at 52, so -44 lifts the row to 8, the logo's own top, and the two
            // share one line.
            m_buttonStackViewTopToOrvantaIconBottomConstraint->setConstant(-44);
        }
    } else {
        m_buttonsCenterYConstraint->setConstant(0);
        m_buttonStackViewTopToOrvantaIconBottomConstraint->setConstant(8);
        m_safeAreaBottomConstraints->setConstant(4);
    }
}

// Sets the buttons to the resting state for the current folding, without an animation. Whether the
// user had opened the row is kept in m_isButtonsExpanded, so it comes back as it was when the
// buttons fold again.
void OVHomeViewController::layoutButtonsForPad()
{
    if (m_buttonsFolded) {
        // The icon is made when the button is first needed; later changes come from
        // collapseOrExpandAction().
        if (m_collapseButton->icon().isNull())
            setCollapseButtonIcon();
        m_collapseButton->show();
        m_favoritesButton->show();
        // Opened, the row drops by 44 to stand right under the logo. The panels move by the same
        // amount, from 10 to 54, so the gap of 10 under the row remains.
        m_buttonsCenterYConstraint->setConstant(m_isButtonsExpanded ? 44 : 0);
        m_syncViewTopConstraint->setConstant(m_isButtonsExpanded ? 54 : 10);
        // A fade still running would overwrite the alpha set next, so it is stopped first.
        m_fadeTimer->stop();
        setButtonsAlpha(m_isButtonsExpanded ? 1 : 0);
    } else {
        m_collapseButton->hide();
        m_syncViewTopConstraint->setConstant(10);
        m_buttonsCenterYConstraint->setConstant(0);
        m_favoritesButton->hide();
        m_fadeTimer->stop();
        // An earlier folded state may have left the buttons invisible and deaf to taps; full alpha
        // undoes both.
        setButtonsAlpha(1);
    }
}

void OVHomeViewController::collapseOrExpandAction()
{
    // The flag is flipped first, as the icon, the offsets and the fade below all read it.
    m_isButtonsExpanded = !m_isButtonsExpanded;
    setCollapseButtonIcon();
    m_collapseButton->setProperty("iconName", m_isButtonsExpanded ? QStringLiteral("collapseOpen") : QStringLiteral("collapseClose"));
    // The same offsets as in layoutButtonsForPad(); the two places have to agree, or a later reset
    // would move the row. Position changes at once, and only the opacity is animated.
    m_buttonsCenterYConstraint->setConstant(m_isButtonsExpanded ? 44 : 0);
    m_syncViewTopConstraint->setConstant(m_isButtonsExpanded ? 54 : 10);
    animateButtonsAlpha(m_isButtonsExpanded ? 1 : 0);
    layoutSubviews();
}

// The icon is asked for at 64 pixels and drawn into 32 points at pixel ratio 2.
// collapseOrExpandAction() has to flip the flag before calling this.
void OVHomeViewController::setCollapseButtonIcon()
{
    const QString iconName = m_isButtonsExpanded ? QStringLiteral("collapseOpen") : QStringLiteral("collapseClose");
    m_collapseButton->setIcon(QIcon(QPixmap::fromImage(
        resizedImage(OVUIUtilities::iconImageWithName(iconName).pixmap(64, 64).toImage(), 32, 32))));
}

void OVHomeViewController::animateButtonsAlpha(double target)
{
    // Starts from the present opacity, so a tap in mid-fade doesn't jump: at 0.6 the row fades
    // from 0.6 back to 0, again over the full 350 ms.
    m_fadeFrom = m_buttonsAlpha;
    m_fadeTo = target;
    m_fadeStart = OVClock::now();
    m_fadeTimer->start();
}

void OVHomeViewController::setButtonsAlpha(double alpha)
{
    // layoutSubviews() reads this value too: a row at alpha 0 doesn't push the panels down.
    m_buttonsAlpha = alpha;
    for (QToolButton *button : {m_favoritesButton, m_settingsButton, m_brightnessButton, m_helpButton, m_messageButton})
        homeSetAlpha(button, alpha);
}

// Decides afresh whether the row is centred or held at the trailing edge, and replaces the
// constraint to match. The constant counts only for the trailing case; a centred row ignores it.
void OVHomeViewController::positionButtonsStackView()
{
    if (m_buttonsStackViewConstraint)
        m_buttonsStackViewConstraint->deleteLater();
    m_buttonsStackAlignedTrailing = shouldAlignButtonsToTrailingEdge();
    m_buttonsStackViewConstraint = new OVLayoutConstraint(m_buttonsStackAlignedTrailing ? -16 : 0, this);
    connect(m_buttonsStackViewConstraint, &OVLayoutConstraint::changed, this, &OVHomeViewController::scheduleLayout);
}

// On a tablet the row goes to the trailing edge when it is unfolded and the screen is wider than
// 400; folded, it stays centred under the collapse button. On a phone it does so only in
// landscape.
bool OVHomeViewController::shouldAlignButtonsToTrailingEdge() const
{
    const OVTraitCollection traits = traitCollection();
    if (OVIsPadIdiom())
        return foldsButtons() ? false : width() > 400;
    if (traits.userInterfaceIdiom != OVUserInterfaceIdiom::Phone)
        return false;
    return traits.verticalSizeClass == OVUserInterfaceSizeClass::Compact;
}

// Queues one layout for the next turn of the event loop, however many constraints change before
// then.
void OVHomeViewController::scheduleLayout()
{
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    QPointer<OVHomeViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the layout runs, so a constraint changed during it can queue another pass
        // instead of being lost.
        self->m_layoutScheduled = false;
        self->layoutSubviews();
    });
}

void OVHomeViewController::libraryRowsApplied()
{
    // Only rows that no longer fit lay the panels out again: rows that fit change no geometry,
    // so the home screen is not painted again for them.
    if (m_libraryInfoView && libraryRowsHeight() > m_libraryInfoView->height())
        scheduleLayout();
}

// Works out the height the library panel needs for its longest table. It also connects the widgets
// it finds, so one added later is picked up by a later layout; the unique connection keeps
// repeated calls from adding duplicates.
int OVHomeViewController::libraryRowsHeight() const
{
    // New rows of a widget may need another height (and width): the panels are laid out again.
    for (OVWidgetTableViewController *widget : m_libraryInfoView->findChildren<OVWidgetTableViewController *>())
        connect(widget, &OVWidgetTableViewController::widgetRowsApplied, this, &OVHomeViewController::libraryRowsApplied,
                Qt::UniqueConnection);
    // Room for four rows from the start (the documents widget has four), so that rows coming in
    // after the first paint change nothing; a widget with more rows makes the panel taller.
    int rows = 4;
    // The table with the most rows decides. Four rows give 8 + 2 + 4 * 28 + 26 = 148, six give
    // 204.
    for (QTableWidget *table : m_libraryInfoView->findChildren<QTableWidget *>())
        rows = std::max(rows, table->rowCount());
    // The widget's top margin and its table's frame, the rows, and the strip of the page dots.
    return 8 + 2 + rows * kHomeWidgetRowHeight + 26;
}

// Gives the panel width at which the widest caption fits, or 0 while no caption has been laid out
// yet. The caller takes the largest of several widths, so 0 simply has no effect.
int OVHomeViewController::libraryCaptionsWidth()
{
    if (!m_libraryInfoView)
        return 0;
    // What a panel holds besides a caption (icon, margins, figure) is the same at every width:
    // measured once on a caption laid out, then added to the widest caption.
    int widest = 0;
    // The lookup goes by object name, which has to match the labels' name letter for letter.
    const QList<QLabel *> captions = m_libraryInfoView->findChildren<QLabel *>(QStringLiteral("promtpLabel"));
    for (QLabel *caption : captions) {
        if (caption->text().isEmpty())
            continue;
        // Hidden captions count towards the widest one, so the column doesn't change its width
        // when another widget comes into view.
        widest = std::max(widest, caption->fontMetrics().horizontalAdvance(caption->text()));
        // Measured on a visible caption with a real width. A panel of 300 with a caption area of
        // 200 gives an overhead of 100; a widest text of 260 then asks for 100 + 260 + 4 = 364.
        if (m_libraryCaptionOverhead == 0 && caption->isVisibleTo(m_libraryInfoView) && caption->width() > 0
            && m_libraryInfoView->width() > caption->width())
            m_libraryCaptionOverhead = m_libraryInfoView->width() - caption->contentsRect().width();
    }
    for (QLineEdit *line : m_libraryInfoView->findChildren<QLineEdit *>(QStringLiteral("numberTextField"))) {
        // A line of text in the figure's field takes the caption's room, and a little of the field's.
        if (line->maximumWidth() == QWIDGETSIZE_MAX && !line->text().isEmpty())
            widest = std::max(widest, line->fontMetrics().horizontalAdvance(line->text()) - OVWidgetCell::numberLabelWidth + 8);
    }
    return m_libraryCaptionOverhead > 0 && widest > 0 ? m_libraryCaptionOverhead + widest + 4 : 0;
}

// Places everything in one pass, from the constraints' present values. The order matters: the
// button row and footer fix the top and bottom limits, the panels fill the column between them,
// and favourites and news share what is left. It can be called directly or through
// scheduleLayout(), and running it twice gives the same result.
void OVHomeViewController::layoutSubviews()
{
    const int w = width();
    const int h = height();
    const OVTraitCollection traits = traitCollection();

    // Header: logo, clock, marker.
    const QRect logo(kHomeMargin, 8, kHomeLogoWidth, kHomeLogoHeight);
    m_orvantaLogoImageView->setGeometry(logo);
    // A minimum of 60 by 24 keeps room for the clock while its size hint is still small.
    const QSize clock = m_utcTimeView->sizeHint().expandedTo(QSize(60, 24));
    m_utcTimeView->setGeometry(logo.right() + 1 + kHomeMargin, logo.center().y() - clock.height() / 2, clock.width(),
                               clock.height());
    // The marker keeps room for the connection dot beside it; in a narrow column it is cut short
    // rather than run off the screen.
    const QSize marker = m_testingModeLabel->sizeHint();
    const int markerLeft = m_utcTimeView->geometry().right() + 1 + 12;
    // At a width of 400 with the marker starting at 312, there is room for 400 - 16 - 20 - 312 =
    // 52, so a marker of 80 is cut to 52. With no room left the width is 0, not negative.
    const int markerWidth = qMax(0, qMin(marker.width(), w - kHomeMargin - 20 - markerLeft));
    m_testingModeLabel->setGeometry(markerLeft, logo.center().y() - marker.height() / 2, markerWidth, marker.height());

    // The row of buttons.
    m_buttonsStackView->adjustSize();
    const QSize stack = m_buttonsStackView->sizeHint();
    // In regular/regular the row drops down below the collapse button when it expands.
    const bool dropDown = !m_collapseButton->isHidden();
    // A row that drops down is measured from the logo's top, giving 8 closed and 52 opened.
    // Otherwise it is measured from the logo's bottom, where the constant decides between the line
    // below and the logo's own line.
    int stackTop;
    if (dropDown)
        stackTop = logo.top() + int(m_buttonsCenterYConstraint->constant());
    else
        stackTop = logo.bottom() + 1 + int(m_buttonStackViewTopToOrvantaIconBottomConstraint->constant())
            + int(m_buttonsCenterYConstraint->constant());
    // On a screen of 800 a row of 200 starts at 584 when trailing, and at 300 when centred.
    const int stackLeft = m_buttonsStackAlignedTrailing
        ? w + int(m_buttonsStackViewConstraint ? m_buttonsStackViewConstraint->constant() : -16) - stack.width()
        : (w - stack.width()) / 2;
    m_buttonsStackView->setGeometry(stackLeft, stackTop, stack.width(), stack.height());
    m_collapseButton->setGeometry((w - m_collapseButton->width()) / 2, logo.center().y() - m_collapseButton->height() / 2,
                                  m_collapseButton->width(), m_collapseButton->height());
    m_collapseButton->raise();

    // Footer: version and build date.
    const int footerBottom = h - int(m_safeAreaBottomConstraints->constant())
        - int(m_bottomConstraint ? m_bottomConstraint->constant() : 4);
    // With both constants at 4, a screen 1000 high has its footer from 970 to 992, and the panels
    // end at 962.
    const int footerTop = footerBottom - kHomeBuildRowHeight;
    int x = kHomeMargin;
    for (QWidget *widget : {static_cast<QWidget *>(m_buildNumberLabel), static_cast<QWidget *>(m_buildNumberTextField),
                            static_cast<QWidget *>(m_buildDateLabel), static_cast<QWidget *>(m_buildDateTextField)}) {
        int fieldWidth = widget->sizeHint().width();
        // A line edit's size hint doesn't follow its text, so the width is measured from the text,
        // with 12 added for the field's own margins.
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            fieldWidth = field->fontMetrics().horizontalAdvance(field->text()) + 12;
        widget->setGeometry(x, footerTop, fieldWidth, kHomeBuildRowHeight);
        // A wider gap follows a field than a label, so that each label reads together with its
        // value.
        x += fieldWidth + (qobject_cast<QLineEdit *>(widget) ? 16 : 4);
    }

    // Panels.
    int contentTop = logo.bottom() + 1 + int(m_syncViewTopConstraint->constant());
    // Concerns a visible row on its own line under the logo. A row that drops down is left out, as
    // the top constraint already holds the extra 44 for it.
    const bool stackBelowLogo = !dropDown && stackTop > logo.bottom() && m_buttonsAlpha > 0;
    // A row from 60 to 104 moves the panels from 62 down to 114.
    if (stackBelowLogo)
        contentTop = qMax(contentTop, m_buttonsStackView->geometry().bottom() + 1 + int(m_syncViewTopConstraint->constant()));
    const int contentBottom = footerTop - 8;
    // Compact width with regular height means one column: panels over the full width, news beneath
    // them, no favourites.
    const bool narrow = traits.horizontalSizeClass == OVUserInterfaceSizeClass::Compact
        && traits.verticalSizeClass == OVUserInterfaceSizeClass::Regular;

    const struct
    {
        OVRoundedView *panel;
        OVLayoutConstraint *height;
        OVLayoutConstraint *width;
        QToolButton *button;
    } upper[] = {
        {m_synchronizeView, m_synchronizeViewHeightConstraint, m_synchronizeViewWidthConstraint, m_synchronizeCollapseButton},
        {m_userInfoView, m_userInfoViewHeightConstraint, m_userInfoViewWidthConstraint, m_userInfoCollapseButton},
        {m_libraryInfoView, m_libraryInfoViewHeightConstraint, m_libraryInfoViewWidthConstraint, m_libraryInfoCollapseButton},
    };
    // Runs down the column and ends below the last panel that has a height, where the favourites
    // or, in one column, the news begin.
    int y = contentTop;
    int columnWidth = 0;
    // The panels' column grows with the window, a third of it, and is never narrower than its
    // widgets' captions need; a panel narrowed to 0 by the news toggle stays so.
    const int grownWidth = std::max({int(collapseViewWidth), (w - 3 * kHomeMargin) / 3, libraryCaptionsWidth()});
    for (const auto &entry : upper) {
        // Zero is a valid height here; it is how toggleUpperPanels() hides a panel.
        int panelHeight = qMax(0, int(entry.height->constant()));
        // Expanded, a panel is as tall as its content needs at least (the user-info lines, the
        // widget rows).
        if (entry.panel == m_userInfoView && entry.height->constant() == userInfoViewHeight && m_userInfoViewController)
            panelHeight = std::max(panelHeight, m_userInfoViewController->minimumSizeHint().height());
        if (entry.panel == m_libraryInfoView && entry.height->constant() == libraryInfoViewHeight)
            panelHeight = std::max(panelHeight, libraryRowsHeight());
        // In one column the width constraints are ignored, so only the heights can hide a panel
        // there.
        int panelWidth = narrow ? qMax(0, w - 2 * kHomeMargin) : qMax(0, int(entry.width->constant()));
        // The comparison with collapseViewWidth tells an open panel from one narrowed to 0, which
        // has to stay at 0. A screen of 1200 gives a third of 384, and captions may stretch the
        // panel to 600 at most, half the screen.
        if (traits.horizontalSizeClass != OVUserInterfaceSizeClass::Compact && entry.width->constant() == collapseViewWidth)
            panelWidth = std::min(grownWidth, std::max(int(collapseViewWidth), w / 2));
        entry.panel->setGeometry(kHomeMargin, y, panelWidth, panelHeight);
        entry.panel->setVisible(panelHeight > 0 && panelWidth > 0);
        // Hidden panels don't count. If none is left, the column is 0 wide and the news starts at
        // the screen's margin.
        columnWidth = qMax(columnWidth, entry.panel->isVisible() ? panelWidth : 0);
        entry.button->setGeometry(kHomeMargin + panelWidth - kHomeCollapseButtonSide, y, kHomeCollapseButtonSide,
                                  kHomeCollapseButtonSide);
        // A panel with no height, or no wider than its button, has no corner to hold the button,
        // so the button gets an empty rectangle.
        if (panelWidth <= kHomeCollapseButtonSide || panelHeight <= 0)
            entry.button->setGeometry(0, 0, 0, 0);
        entry.button->raise();
        // A panel of height 0 leaves no gap behind, so the next one moves right up.
        if (panelHeight > 0)
            y += panelHeight + kHomePanelGap;
    }
    if (m_synchronizeViewController)
        m_synchronizeViewController->setGeometry(0, 0, m_synchronizeView->width(),
                                                 qMax(int(synchronizeViewHeight), m_synchronizeView->height()));

    QRect news;
    if (narrow) {
        m_favoritesView->hide();
        // The height is held at 0 when the panels already reach the footer.
        news = QRect(kHomeMargin, y, qMax(0, w - 2 * kHomeMargin), qMax(0, contentBottom - y));
    } else {
        const int favoritesHeight = contentBottom - y;
        // The favourites need a column above them, more than 60 points of height and a controller;
        // otherwise the space stays empty.
        m_favoritesView->setVisible(columnWidth > 0 && favoritesHeight > 60 && m_favoritesViewController);
        m_favoritesView->setGeometry(kHomeMargin, y, columnWidth, qMax(0, favoritesHeight));
        // Rounded like the panels (corner radius 10): the mask clips the embedded list too.
        if (m_favoritesView->width() > 0 && m_favoritesView->height() > 0) {
            QPainterPath rounded;
            rounded.addRoundedRect(QRectF(m_favoritesView->rect()), kHomeFavoritesCornerRadius, kHomeFavoritesCornerRadius);
            // The mask depends on the size, so it is built again in each pass. An empty view is
            // skipped, as an empty mask would have nothing to clip.
            m_favoritesView->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
        }
        // A column of 384 puts the news at 16 + 384 + 16 = 416; without a column it starts at 16.
        const int newsLeft = columnWidth > 0 ? kHomeMargin + columnWidth + kHomeMargin : kHomeMargin;
        news = QRect(newsLeft, contentTop, qMax(0, w - kHomeMargin - newsLeft), qMax(0, contentBottom - contentTop));
    }
    m_newsTickerView->setGeometry(news);
    m_newsTickerCollapseButton->setGeometry(news.right() + 1 - kHomeCollapseButtonSide, news.top(),
                                            kHomeCollapseButtonSide, kHomeCollapseButtonSide);
    m_newsTickerCollapseButton->raise();
    // The dot goes above the panels again, and follows the clock or marker that this pass may have
    // moved.
    if (m_isConnectedImageView)
        m_isConnectedImageView->raise();
    updateConnectionIndicatorPosition();
}

// ---- Panels -------------------------------------------------------------------------------------

void OVHomeViewController::expandSynchronizeView()
{
    // Sets the panel's height and the positions inside it together. collapseSynchronizeView() sets
    // the same constraints to other values, so a constraint added to one of them belongs in the
    // other as well.
    m_synchronizeViewHeightConstraint->setConstant(synchronizeViewHeight);
    m_synchronizeCollapseButton->setChecked(false);
    if (m_synchronizeViewController) {
        m_synchronizeViewController->synchronizeButtonActivityIndicatorBottomConstraint()->setConstant(28);
        m_synchronizeViewController->statusTextFieldCenterYConstraint()->setConstant(0);
        m_synchronizeViewController->synchronizeStateViewTopConstraint()->setConstant(60);
        m_synchronizeViewController->synchronizeButtonBottomConstraint()->setConstant(12);
        m_synchronizeViewController->companyLogoImageView()->show();
    }
    m_synchronizeCollapseButton->show();
}

void OVHomeViewController::collapseSynchronizeView()
{
    // The panel gets lower while its content keeps its full height, so the status line and the
    // button are moved up into the part that stays visible. The company logo has no place there
    // and is hidden.
    m_synchronizeViewHeightConstraint->setConstant(collapsedSynchronizeViewHeight);
    m_synchronizeCollapseButton->setChecked(true);
    if (m_synchronizeViewController) {
        m_synchronizeViewController->synchronizeButtonActivityIndicatorBottomConstraint()->setConstant(100);
        m_synchronizeViewController->statusTextFieldCenterYConstraint()->setConstant(-55);
        m_synchronizeViewController->synchronizeStateViewTopConstraint()->setConstant(6);
        m_synchronizeViewController->synchronizeButtonBottomConstraint()->setConstant(90);
        m_synchronizeViewController->companyLogoImageView()->hide();
    }
}

void OVHomeViewController::synchronizeCollapseButtonAction()
{
    // Anything but the full height counts as collapsed, so a panel set to 0 opens as well.
    if (m_synchronizeViewHeightConstraint->constant() != synchronizeViewHeight)
        expandSynchronizeView();
    else
        collapseSynchronizeView();
    // Laid out at once, so the tap shows its effect without waiting for the pass that the
    // constraint changes have queued.
    layoutSubviews();
}

void OVHomeViewController::userInfoCollapseButtonAction()
{
    if (m_userInfoViewHeightConstraint->constant() != userInfoViewHeight) {
        m_userInfoViewHeightConstraint->setConstant(userInfoViewHeight);
        m_userInfoCollapseButton->setChecked(false);
        // toggleUpperPanels() may have hidden the button, so opening the panel brings it back.
        m_userInfoCollapseButton->show();
    } else {
        m_userInfoViewHeightConstraint->setConstant(collapseViewHeight);
        m_userInfoCollapseButton->setChecked(true);
    }
    layoutSubviews();
}

void OVHomeViewController::libraryInfoCollapseButtonAction()
{
    // Compares the constraint, not the panel's real height: an open library panel may be taller
    // than its constant because of its rows.
    if (m_libraryInfoViewHeightConstraint->constant() != libraryInfoViewHeight) {
        m_libraryInfoViewHeightConstraint->setConstant(libraryInfoViewHeight);
        m_libraryInfoCollapseButton->setChecked(false);
        m_libraryInfoCollapseButton->show();
    } else {
        m_libraryInfoViewHeightConstraint->setConstant(collapseViewHeight);
        m_libraryInfoCollapseButton->setChecked(true);
    }
    layoutSubviews();
}

void OVHomeViewController::newsTickerCollapseButtonAction()
{
    // In one column the news gains room by hiding the panels' heights, in a compact height by
    // hiding their widths. With a regular width the button changes no constraint.
    const OVTraitCollection traits = traitCollection();
    if (traits.horizontalSizeClass == OVUserInterfaceSizeClass::Compact) {
        if (traits.verticalSizeClass == OVUserInterfaceSizeClass::Regular)
            toggleUpperPanels();
        else
            toggleUpperPanelWidths();
    }
    layoutSubviews();
}

void OVHomeViewController::toggleUpperPanels()
{
    // One panel with a height left is enough for a tap to hide all three.
    const bool anyShown = m_synchronizeViewHeightConstraint->constant() != 0 || m_userInfoViewHeightConstraint->constant() != 0
        || m_libraryInfoViewHeightConstraint->constant() != 0;
    if (anyShown) {
        for (OVLayoutConstraint *height :
             {m_synchronizeViewHeightConstraint, m_userInfoViewHeightConstraint, m_libraryInfoViewHeightConstraint})
            height->setConstant(0);
        // Hidden along with their panels; the news button's state now says that the panels are
        // away.
        for (QToolButton *button : {m_synchronizeCollapseButton, m_userInfoCollapseButton, m_libraryInfoCollapseButton})
            button->hide();
        m_newsTickerCollapseButton->setChecked(true);
    } else {
        // Panels come back at full height, also those that were collapsed before they were hidden.
        expandSynchronizeView();
        m_userInfoViewHeightConstraint->setConstant(userInfoViewHeight);
        m_userInfoCollapseButton->setChecked(false);
        m_userInfoCollapseButton->show();
        m_libraryInfoViewHeightConstraint->setConstant(libraryInfoViewHeight);
        m_libraryInfoCollapseButton->setChecked(false);
        m_libraryInfoCollapseButton->show();
        m_newsTickerCollapseButton->setChecked(false);
    }
}

void OVHomeViewController::toggleUpperPanelWidths()
{
    // Goes by the real width. In this layout panels aren't widened beyond their constraint, so the
    // width is either collapseViewWidth or 0.
    if (m_synchronizeView->width() == int(collapseViewWidth)) {
        for (OVLayoutConstraint *width : {m_synchronizeViewWidthConstraint, m_userInfoViewWidthConstraint, m_libraryInfoViewWidthConstraint})
            width->setConstant(0);
        m_newsTickerCollapseButton->setChecked(true);
    } else {
        for (OVLayoutConstraint *width : {m_synchronizeViewWidthConstraint, m_userInfoViewWidthConstraint, m_libraryInfoViewWidthConstraint})
            width->setConstant(collapseViewWidth);
        m_newsTickerCollapseButton->setChecked(false);
    }
}

// ---- Message button, testing marker, connection dot ---------------------------------------------

void OVHomeViewController::refreshMessageButton()
{
    // One count of the new messages for the calls that came meanwhile.
    if (m_messageButtonRefreshQueued)
        return;
    m_messageButtonRefreshQueued = true;
    QPointer<OVHomeViewController> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        // Cleared before the count, so a message that arrives later can queue a new one.
        self->m_messageButtonRefreshQueued = false;
        self->updateMessageButtonImage();
    });
}

void OVHomeViewController::updateMessageButtonImage()
{
    // A null context counts as no messages and gives the plain icon.
    const qint64 count = m_managedObjectContext ? CoreDataHelper::countNewMessages(m_managedObjectContext) : 0;
    const QString name = count >= 1 ? QStringLiteral("messageFullIcon") : QStringLiteral("messageIcon");
    // The same icon again would only paint the button once more.
    if (name == m_messageButtonIconName && !m_messageButton->icon().isNull())
        return;
    m_messageButtonIconName = name;
    // A template icon, drawn in the tint the theme gave the button (the theme tints only the icon
    // the button holds when it is applied).
    const QIcon icon = OVUIUtilities::iconImageWithName(m_messageButtonIconName);
    const QColor tint = OVUITheme::tintColorOf(m_messageButton);
    // Without a valid tint the icon is used as it comes.
    m_messageButton->setIcon(tint.isValid() ? OVTemplateImage::tinted(icon, tint) : icon);
}

void OVHomeViewController::updateTestingModeLabel()
{
    m_testingModeLabel->setVisible(OVPreferences::sharedInstance()->isTesting());
}

void OVHomeViewController::refreshConnectionIndicator()
{
    // One update for the calls that came meanwhile: it reads the connections as they are then.
    if (m_connectionIndicatorQueued)
        return;
    m_connectionIndicatorQueued = true;
    QPointer<OVHomeViewController> self(this);
    // Shared by both ways of running it below, before or after the first paint. The flag is
    // cleared first, so a change during the update can queue another.
    const auto update = [self] {
        if (!self)
            return;
        self->m_connectionIndicatorQueued = false;
        self->updateConnectionIndicator();
    };
    // No other device is connected before the first screen has painted (the peers start after
    // it): the first look at the connections, which makes their managers, waits for it.
    if (OVFirstPaintGate::isWaiting())
        OVFirstPaintGate::runAfterFirstPaint(this, update);
    else
        OVDispatch::async(update);
}

void OVHomeViewController::updateConnectionIndicator()
{
    // The dot is made anew on each update and exists only while something is connected. The old
    // one is let go first, so two never remain.
    if (m_isConnectedImageView)
        m_isConnectedImageView->deleteLater();
    m_isConnectedImageView = nullptr;
    // One of three kinds of link is enough: a peer store, a multi-peer session or a TCP
    // connection.
    const bool connected = OVPeerStoreManager::shared()->connectedPeersCount() > 0
        || !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty() || OVDeviceConnectionManager::shared()->isTCPConnected();
    if (!connected)
        return;
    m_isConnectedImageView = OVUIUtilities::isConnectedCircleView();
    m_isConnectedImageView->setObjectName(QStringLiteral("isConnectedImageView"));
    m_isConnectedImageView->setParent(this);
    m_isConnectedImageView->show();
    m_isConnectedImageView->raise();
    // The new dot has no geometry yet, and no layout need follow, so it is placed here.
    updateConnectionIndicatorPosition();
}

void OVHomeViewController::updateConnectionIndicatorPosition()
{
    if (!m_isConnectedImageView)
        return;
    // Beside the marker while it shows, else beside the clock: centres level, 8 points apart.
    QWidget *anchor = m_testingModeLabel->isVisibleTo(this) ? static_cast<QWidget *>(m_testingModeLabel)
                                                            : static_cast<QWidget *>(m_utcTimeView);
    // A dot without a valid size hint is taken as 12 by 12.
    const QSize dot = m_isConnectedImageView->sizeHint().isValid() ? m_isConnectedImageView->sizeHint() : QSize(12, 12);
    const QRect frame = anchor->geometry();
    QRect placed(QPoint(frame.right() + 1 + 8, 0), dot);
    placed.moveCenter(QPoint(placed.center().x(), frame.center().y()));
    m_isConnectedImageView->setGeometry(placed);
}

// ---- Theme --------------------------------------------------------------------------------------

void OVHomeViewController::updateColorScheme()
{
    // Applies the theme to the screen and its parts. Logo, icons and the text of the news panel
    // are set even without a theme; the colours after that need one.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QImage logo = appLogoImage();
    // Scaled to fit 300 by 88 pixels with its proportions kept, then shown at half that size in
    // points.
    QPixmap scaled = QPixmap::fromImage(logo.scaled(kHomeLogoWidth * 2, kHomeLogoHeight * 2, Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(2);
    m_orvantaLogoImageView->setPixmap(scaled);

    // Icons are set before customizeButton() runs below, because the theme tints the icon that a
    // button holds at that moment.
    m_brightnessButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("brightnessSmallIcon")));
    m_favoritesButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("favoritesIcon")));
    m_settingsButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("settingsIcon")));
    const OVHelpButtonAppearance appearance;
    if (appearance.displayAsIcon()) {
        m_helpButton->setText(QString());
        m_helpButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_helpButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("helpIcon")));
        m_helpButton->setFixedWidth(kHomeButtonSide);
    } else {
        m_helpButton->setIcon(QIcon());
        m_helpButton->setText(appearance.helpText());
        m_helpButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The icon form may have fixed the width at 44, so the limits are opened before the width
        // is set from the text, with 24 added as padding.
        m_helpButton->setMinimumWidth(kHomeButtonSide);
        m_helpButton->setMaximumWidth(QWIDGETSIZE_MAX);
        m_helpButton->setFixedWidth(m_helpButton->fontMetrics().horizontalAdvance(m_helpButton->text()) + 24);
        appearance.customizeHelpButtonWithHelpButton(m_helpButton);
    }
    // This only queues the work, so the icon is chosen after the theme has given the button its
    // new tint.
    refreshMessageButton();
    updateNoNewsText();
    if (!theme)
        return;

    // The screen paints its background itself (paintEvent); children that no screen paints
    // take readable text from it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("navigationbarColor")));
    // An invalid colour leaves the palette's text colours as they were, rather than turning the
    // text black.
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
    }
    setPalette(palette);
    // The parent gets the same background, so no other colour shows around the screen.
    if (QWidget *parent = parentWidget()) {
        QPalette parentPalette = parent->palette();
        parentPalette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("navigationbarColor")));
        parent->setPalette(parentPalette);
    }
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_brightnessButton), static_cast<QAbstractButton *>(m_favoritesButton),
                                    static_cast<QAbstractButton *>(m_settingsButton),
                                    static_cast<QAbstractButton *>(m_synchronizeCollapseButton),
                                    static_cast<QAbstractButton *>(m_userInfoCollapseButton),
                                    static_cast<QAbstractButton *>(m_libraryInfoCollapseButton),
                                    static_cast<QAbstractButton *>(m_newsTickerCollapseButton),
                                    static_cast<QAbstractButton *>(m_collapseButton)})
        theme->customizeButton(button);
    // The help button has a colour of its own and is left out of the general button styling above.
    const QColor helpTint = theme->colorForName(QStringLiteral("helpButtonColor"));
    if (helpTint.isValid()) {
        QPalette help = m_helpButton->palette();
        help.setColor(QPalette::ButtonText, helpTint);
        m_helpButton->setPalette(help);
    }
    theme->customizeButton(m_messageButton);
    for (OVRoundedView *panel : {m_synchronizeView, m_userInfoView, m_libraryInfoView, m_newsTickerView}) {
        theme->customizeRoundedView(panel);
        // Set after the theme has styled the panel, so that no border of the theme remains.
        panel->setBorderColor(Qt::transparent);
    }
    theme->customizeUTCTimeView(m_utcTimeView);
    theme->customizeLabel(m_buildNumberLabel);
    theme->customizeLabel(m_buildDateLabel);
    theme->customizeTextField(m_buildNumberTextField);
    theme->customizeTextField(m_buildDateTextField);
    // Fields take the background of the screen and the text colour of their label, so the labels
    // have to be styled first. Each pair then reads as one line of text.
    for (auto [label, field] : {std::pair{m_buildNumberLabel, m_buildNumberTextField}, std::pair{m_buildDateLabel, m_buildDateTextField}}) {
        QPalette fieldPalette = field->palette();
        fieldPalette.setColor(QPalette::Base, palette.color(QPalette::Window));
        fieldPalette.setColor(QPalette::Text, label->palette().color(QPalette::WindowText));
        field->setPalette(fieldPalette);
    }
    QPalette marker = m_testingModeLabel->palette();
    const QColor ready = theme->colorForName(QStringLiteral("readyColor"));
    // A theme without the ready colour shows the marker in the ordinary text colour.
    marker.setColor(QPalette::WindowText, ready.isValid() ? ready : palette.color(QPalette::WindowText));
    m_testingModeLabel->setPalette(marker);
    refreshConnectionIndicator();
}

// Goes through the sources in order and returns the first readable logo: the documents folder, the
// image assets, the bundle, and last a drawing of the vector file. homeLoadLogoFile() gives null
// for a file that is missing, broken or too large, which leads on to the next source.
QImage OVHomeViewController::appLogoImage() const
{
    const QString fileName = QStringLiteral("App-CorpIcon.png");
    QImage image = homeLoadLogoFile(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(fileName));
    if (!image.isNull())
        return image;
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Without a theme the name ends in the hyphen, and the search normally goes on to the plain
    // names.
    const QString themedName = QStringLiteral("App-CorpIcon-") + (theme ? theme->name() : QString());
    const QString base = OVPreferences::sharedInstance()->isOrvanta20() ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                                                         : OVPathUtilities::orvantaResourcesFolderPath();
    const QDir folder(QDir(base).filePath(QStringLiteral("assets/appimages")));
    if (folder.exists()) {
        // The logo made for the theme comes before the general one.
        for (const QString &name : {themedName + QStringLiteral(".png"), fileName}) {
            image = homeLoadLogoFile(folder.filePath(name));
            if (!image.isNull())
                return image;
        }
    }
    // Up to four places are tried: the themed name in the icons folder and then outside it, and
    // after that the app's icon in the same two places.
    for (const QString &name : {themedName + QStringLiteral(".png"), QStringLiteral("OrvantaIconNew.png")}) {
        for (const QString &place : {QStringLiteral("icons/"), QString()}) {
            image = homeLoadLogoFile(OVBundle::pathForResource(place + name));
            if (!image.isNull())
                return image;
        }
    }
    // The app's own logo in the theme's colours, drawn from the shipped vector file.
    const QString vector = OVBundle::pathForResource(QStringLiteral("icons/OrvantaLogoNew_%1.svg")
                                                         .arg(theme && theme->name() == QStringLiteral("day") ? QStringLiteral("day")
                                                                                                                : QStringLiteral("night")));
    // Drawing it (text in it) is dear: a later start reads the drawing kept by the first.
    return OVKeptDrawing::svgImage(vector, QSize(kHomeLogoWidth * 2, kHomeLogoHeight * 2), OVKeptDrawing::appFolder());
}

// Draws an image into a size given in points, with two pixels to the point: 16 by 16 gives 32 by
// 32 pixels. The image is stretched to fill the area, so its proportions change if they differ
// from the target's.
QImage OVHomeViewController::resizedImage(const QImage &image, int width, int height)
{
    QImage result(width * 2, height * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything transparent is
    // drawn on it.
    result.fill(Qt::transparent);
    // Set before the painter starts, so the drawing below works in points.
    result.setDevicePixelRatio(2);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image);
    painter.end();
    return result;
}

// ---- Observers ----------------------------------------------------------------------------------

void OVHomeViewController::addObservers()
{
    // Connects the screen to what can change it: theme, logout, connections, the store and the
    // user defaults. Tokens and connections are kept so that removeObservers() can undo each of
    // them.
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QPointer<OVHomeViewController> self(this);
    m_observerTokens << center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &notification) {
        if (self && notification.name == OVThemeManager::colorSchemaChangedNotification())
            self->updateColorScheme();
    });
    m_observerTokens << center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(), [self](const OVNotification &) {
        if (!self)
            return;
        // A logout can change the testing mode, the connections and the stored messages, so each
        // of the three is read again.
        self->updateTestingModeLabel();
        self->refreshConnectionIndicator();
        self->refreshMessageButton();
    });
    // The connection notifications may come from any thread: they only schedule the update.
    for (const QString &name : {OVDeviceLinkNames::peerSessionDidChangeStateNotification(), OVDeviceLinkNames::tcpDidConnectNotification(),
                                OVDeviceLinkNames::tcpLostConnectionNotification(), OVPeerStoreNames::peerStoreGainConnectionNotification(),
                                OVPeerStoreNames::peerStoreLostConnectionNotification()}) {
        m_observerTokens << center->addObserver(this, name, [self](const OVNotification &) {
            OVDispatch::async([self] {
                if (self)
                    self->refreshConnectionIndicator();
            });
        });
    }
    // Changes that children push into the main context, and the main context's own saves.
    if (m_managedObjectContext) {
        // News stored while the panel waits for some brings the news page.
        m_contextConnection = connect(m_managedObjectContext, &OVManagedObjectContext::objectsDidChange, this,
                                      [this](const OVContextSaveInfo &info) {
                                          refreshMessageButton();
                                          newsMayHaveChanged(info);
                                      });
        m_contextSaveConnection = connect(m_managedObjectContext, &OVManagedObjectContext::didSave, this,
                                          [this](const OVContextSaveInfo &info) {
                                              refreshMessageButton();
                                              newsMayHaveChanged(info);
                                          });
    }
    m_defaultsConnection = connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this,
                                   [this](const QString &key) {
                                       // Other defaults change for many reasons and have no
                                       // bearing on the marker, so they are ignored.
                                       if (key != isTestingModePropertyName())
                                           return;
                                       updateTestingModeLabel();
                                       // The dot stands beside the marker while that shows and
                                       // beside the clock otherwise, so a change of mode moves it.
                                       refreshConnectionIndicator();
                                   });
}

void OVHomeViewController::removeObservers()
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Iterated as const so that Qt's shared list isn't copied by the loop.
    for (int token : std::as_const(m_observerTokens))
        center->removeObserver(token);
    m_observerTokens.clear();
    // Undone here, while the members are still alive, so a late signal can't reach a
    // half-destroyed screen.
    disconnect(m_contextConnection);
    disconnect(m_contextSaveConnection);
    disconnect(m_defaultsConnection);
}

// ---- Buttons ------------------------------------------------------------------------------------

void OVHomeViewController::present(QWidget *controller)
{
    // Shows nothing itself; it just remembers what was opened last, so that the favourites
    // delegate can recognise its popover.
    m_presentedController = controller;
}

void OVHomeViewController::favoritesButtonAction()
{
    OVFavoritesViewController *favorites = OVFavoritesViewController::createFavoritesViewController();
    if (!favorites)
        return;
    favorites->setDelegate(this);
    // A popover is made for each tap and deletes itself when it closes.
    favorites->setAttribute(Qt::WA_DeleteOnClose);
    favorites->setPreferredContentSize(favorites->contentSizeForPopover());
    favorites->presentFromAnchor(m_favoritesButton);
    present(favorites);
}

void OVHomeViewController::favoritesViewControllerDidSelectFavorite(OVFavoritesViewController *controller, Favorite *favorite)
{
    // What was selected doesn't matter here, only which list it came from.
    Q_UNUSED(favorite);
    // The embedded list stays; a popover opened from the button closes.
    if (controller != m_favoritesViewController && controller && controller == m_presentedController)
        controller->dismissPopover();
}

void OVHomeViewController::messagesButtonAction()
{
    auto *view = new OVMessageCenterView;
    auto *hosting = new OVMessageCenterViewHostingController(view);
    // The view's dismiss callback may be called after the sheet is gone, so it holds a weak
    // pointer and then does nothing.
    QPointer<OVMessageCenterViewHostingController> guard(hosting);
    view->dismiss = [guard] {
        if (guard)
            guard->dismissAnimated();
    };
    QDialog *sheet = OVUIUtilities::showNavigationControllerAsFormSheet(hosting, this);
    // If no sheet was made, the hosting controller itself is remembered.
    present(sheet ? static_cast<QWidget *>(sheet) : hosting);
}

void OVHomeViewController::settingsButtonAction()
{
    // The sheet is made at the first open and kept, hidden, for the next ones, which read every
    // value again: made anew, its hundred widgets would take their styles, lay out and polish at
    // every open.
    if (m_settingsSheet && m_settingsScreen && m_settingsSheet->isHidden()) {
        // A kept screen may decline to be shown again. Its sheet is then let go, and the code
        // below makes a new one to keep.
        if (m_settingsScreen->canBeShownAgain()) {
            m_settingsScreen->prepareToShowAgain();
            OVUIUtilities::showKeptSheet(m_settingsSheet);
            present(m_settingsSheet);
            return;
        }
        m_settingsSheet->deleteLater();
        m_settingsSheet = nullptr;
    }
    auto *settings = new OVSettingsViewController;
    QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(settings, this);
    // Only the first sheet is kept. While a kept one is still open, a further sheet is not put in
    // its place.
    if (sheet && !m_settingsSheet) {
        OVUIUtilities::keepSheet(sheet);
        m_settingsSheet = sheet;
        m_settingsScreen = settings;
    }
    present(sheet);
}

void OVHomeViewController::brightnessButtonAction()
{
    OVBrightnessPopUpViewController *brightness = OVBrightnessPopUpViewController::brightnessViewController();
    // Without a controller there is nothing to show, and the last presented one stays remembered.
    if (!brightness)
        return;
    brightness->setAttribute(Qt::WA_DeleteOnClose);
    brightness->setPreferredContentSize(brightness->contentSizeForPopover());
    brightness->presentFromAnchor(m_brightnessButton);
    present(brightness);
}

void OVHomeViewController::helpButtonAction()
{
    OVPopoverMenuViewController *popover = m_helpManager->createHelpPopoverWithParentViewController(this);
    // The help manager may have no popover to offer; the tap then has no effect.
    if (!popover)
        return;
    popover->presentFromAnchor(m_helpButton);
    present(popover);
}

// ---- Module link handler ------------------------------------------------------------------------

bool OVHomeViewController::canOpenResource(const QString &resource)
{
    // Only the resource's own first segment: "newsticker" is the home module's, while
    // "documentation/viewer/newsletter.pdf" belongs to the documentation module, whichever
    // module the link handler happens to ask first.
    return resource.section(QLatin1Char('/'), 0, 0).startsWith(QStringLiteral("news"));
}

// Does nothing further with the resource, and leaves the error untouched.
void OVHomeViewController::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    Q_UNUSED(resource);
    Q_UNUSED(queryDictionary);
    Q_UNUSED(error);
}

// Claims no file, whatever the URL, so openFileURL() has nothing to do.
bool OVHomeViewController::canOpenFileURL(const QUrl &url)
{
    Q_UNUSED(url);
    return false;
}

void OVHomeViewController::openFileURL(const QUrl &url, const QVariantMap &options, OVError *error)
{
    Q_UNUSED(url);
    Q_UNUSED(options);
    Q_UNUSED(error);
}
