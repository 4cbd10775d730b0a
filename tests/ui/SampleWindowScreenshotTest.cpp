/*
 * Builds a window full of themed controls, pictures it in night and day, and compares chosen
 * pixels with the theme's named colours. The constructor creates the widgets once; a single
 * recolouring method then styles them, first directly and later through the theme notification.
 * The test pins the clock before it builds the window, switches the theme through the manager,
 * lets pending events run and only then grabs. Popovers and the progress overlay are made anew in
 * each pass, after the plain window has been pictured.
 */
#include "UiEvents.h"
#include "UiTestHome.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/HADiscreteSlider.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVBrightnessPopUpButton.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVPageControl.h"
#include "ui/OVRoundedView.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTextZoomViewController.h"
#include "ui/OVUTCTimeView.h"
#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"
#include "ui/OVUTCTimer.h"

#include <QTimeZone>

#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Only the parity of the seed counts: an odd one gives a circle, an even one a rounded square. The
// tabs below, with seeds 0 to 3, therefore alternate between the two.
QIcon glyph(int seed)
{
    QPixmap pixmap(32, 32);
    // A new QPixmap has undefined content, so it must be filled before anything is painted.
    // Transparent leaves the drawn shape as the only visible part of the icon.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    if (seed % 2)
        painter.drawEllipse(QRectF(4, 4, 24, 24));
    else
        painter.drawRoundedRect(QRectF(5, 5, 22, 22), 4, 4);
    return QIcon(pixmap);
}

// A screen that shows one of each shared control and re-applies the theme on every switch, as
// every screen of the app does.
class SampleScreen : public QWidget
{
public:
    SampleScreen()
    {
        resize(760, 640);
        auto *layout = new QVBoxLayout(this);
        // Without margins and spacing the four strips (navigation bar, search bar, body, tab bar)
        // touch each other and the window's edges. The pixel positions read by the test depend on
        // that.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        navigationBar = new QToolBar(this);
        navigationBar->setIconSize(QSize(20, 20));
        title = new QLabel(QStringLiteral("Briefings"), navigationBar);
        QFont titleFont = title->font();
        titleFont.setBold(true);
        title->setFont(titleFont);
        timeView = new OVUTCTimeView(navigationBar);
        navigationBar->addWidget(timeView);
        // Two expanding spacers, one on each side of the title, share the free width. They hold
        // the title near the middle and push the actions added after it to the right end.
        auto *spacerLeft = new QWidget(navigationBar);
        spacerLeft->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        navigationBar->addWidget(spacerLeft);
        navigationBar->addWidget(title);
        auto *spacerRight = new QWidget(navigationBar);
        spacerRight->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        navigationBar->addWidget(spacerRight);
        syncAction = navigationBar->addAction(glyph(1), QStringLiteral("Sync"));
        brightness = new OVBrightnessPopUpButton(this, this);
        navigationBar->addAction(brightness);
        layout->addWidget(navigationBar);

        searchBar = new QWidget(this);
        auto *searchLayout = new QHBoxLayout(searchBar);
        searchLayout->setContentsMargins(10, 6, 10, 6);
        searchField = new QLineEdit(searchBar);
        searchField->setClearButtonEnabled(true);
        searchLayout->addWidget(searchField);
        layout->addWidget(searchBar);

        auto *body = new QWidget(this);
        body->setObjectName(QStringLiteral("body"));
        auto *grid = new QGridLayout(body);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(10);

        table = new QTableView(body);
        // The table is the model's parent because setModel() does not take ownership; this way the
        // model is deleted together with the table.
        auto *model = new QStandardItemModel(4, 2, table);
        const char *rows[][2] = {{"OFP KL1234", "Ready"}, {"NOTAM AMS", "Updated"}, {"Weather EHAM", "New"},
                                 {"Fuel plan", "Signed"}};
        // The bounds repeat the 4 by 2 given to the model and the size of the rows array, so a new
        // row means changing all three. The model owns the items after setItem(). The strings are
        // read as Latin-1, so text with characters outside it, like the arrow in the label below,
        // needs a QStringLiteral instead.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c)
                model->setItem(r, c, new QStandardItem(QString::fromLatin1(rows[r][c])));
        model->setHorizontalHeaderLabels({QStringLiteral("Document"), QStringLiteral("State")});
        table->setModel(model);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        table->setFixedHeight(150);
        // The table spans rows 0 to 2 of the left column, beside the label, the segmented control
        // and the row of buttons in the right one.
        grid->addWidget(table, 0, 0, 3, 1);

        label = new QLabel(QStringLiteral("Flight KL1234 · AMS → JFK"), body);
        grid->addWidget(label, 0, 1);
        segmented = new OVSegmentedControl({QStringLiteral("All"), QStringLiteral("Open"), QStringLiteral("Done")}, body);
        // Index 1 of 0 to 2 leaves an unselected segment on either side of the selected one in the
        // picture.
        segmented->setSelectedSegmentIndex(1);
        grid->addWidget(segmented, 1, 1);
        auto *buttons = new QWidget(body);
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        plainButton = new QPushButton(glyph(2), QStringLiteral("Details"), buttons);
        fullButton = new QPushButton(QStringLiteral("Synchronise"), buttons);
        confirmButton = new QPushButton(QStringLiteral("Confirm"), buttons);
        warningButton = new QPushButton(QStringLiteral("Overdue"), buttons);
        disabledConfirm = new QPushButton(QStringLiteral("Read"), buttons);
        disabledConfirm->setEnabled(false);
        for (QPushButton *b : {plainButton, fullButton, confirmButton, warningButton, disabledConfirm})
            buttonRow->addWidget(b);
        grid->addWidget(buttons, 2, 1);

        textField = new QLineEdit(QStringLiteral("Captain J. Doe"), body);
        grid->addWidget(textField, 3, 0);
        editableField = new QLineEdit(QStringLiteral("Remarks"), body);
        grid->addWidget(editableField, 3, 1);
        textView = new QTextEdit(body);
        textView->setPlainText(QStringLiteral("Crew memo: de-icing expected at the gate; allow ten minutes."));
        textView->setFixedHeight(60);
        grid->addWidget(textView, 4, 0);
        rounded = new OVRoundedView(body);
        rounded->setMinimumHeight(60);
        auto *roundedLayout = new QVBoxLayout(rounded);
        roundedLabel = new QLabel(QStringLiteral("Rounded panel"), rounded);
        roundedLayout->addWidget(roundedLabel);
        grid->addWidget(rounded, 4, 1);

        progress = new QProgressBar(body);
        progress->setRange(0, 100);
        progress->setValue(62);
        progress->setTextVisible(false);
        progress->setFixedHeight(6);
        grid->addWidget(progress, 5, 0);
        slider = new QSlider(Qt::Horizontal, body);
        slider->setRange(0, 100);
        slider->setValue(40);
        grid->addWidget(slider, 5, 1);

        pages = new OVPageControl(body);
        pages->setNumberOfPages(5);
        pages->setCurrentPage(2);
        grid->addWidget(pages, 6, 0);
        spinner = new OVActivityIndicator(OVActivityIndicator::Style::Large, body);
        // The spinner runs while the window is grabbed, so its frame may differ from one run to
        // the next. Pixel checks have to stay clear of it.
        spinner->startAnimating();
        grid->addWidget(spinner, 6, 1, Qt::AlignLeft);

        segmentView = new SMSegmentView(QRectF(0, 0, 300, 36), QColor(Qt::lightGray), 1, {}, body);
        // A layout resizes its children, so the size in the constructor's rectangle would not last
        // by itself. The fixed size holds the view at 300 by 36; the discrete slider below is held
        // in the same way.
        segmentView->setFixedSize(300, 36);
        for (const char *t : {"Serif", "Sans", "Mono"})
            segmentView->addSegment(QString::fromLatin1(t));
        // Selection goes by segment object, so the three segments must have been added first;
        // at(1) is "Sans".
        segmentView->selectSegment(segmentView->segments().at(1));
        grid->addWidget(segmentView, 7, 0);
        discrete = new HADiscreteSlider(QRectF(0, 0, 300, 44), body);
        discrete->setFixedSize(300, 44);
        discrete->setTickStyle(ComponentStyle::rounded);
        discrete->setTickCount(5);
        discrete->setTickSize(QSizeF(8, 8));
        discrete->setThumbStyle(ComponentStyle::rounded);
        discrete->setThumbSize(QSizeF(28, 28));
        discrete->setThumbShadowRadius(3);
        discrete->setThumbShadowOffset(QSizeF(0, 2));
        discrete->setMinimumValue(0);
        discrete->setValue(2);
        grid->addWidget(discrete, 7, 1);
        // The stretch factor gives the body the height that the other strips leave over, so it
        // reaches down to the tab bar. The body's pixel check reads just above that edge.
        layout->addWidget(body, 1);

        tabBar = new QTabBar(this);
        tabBar->setExpanding(true);
        tabBar->setIconSize(QSize(22, 22));
        // The bound must match the number of names in the list, because at() asserts on an index
        // past the end.
        for (int i = 0; i < 4; ++i)
            tabBar->addTab(glyph(i), QStringList{QStringLiteral("Home"), QStringLiteral("Briefings"),
                                                 QStringLiteral("Documentation"), QStringLiteral("eForms")}
                                         .at(i));
        tabBar->setCurrentIndex(1);
        layout->addWidget(tabBar);

        // Registered after the last widget exists, because updateColorScheme() follows member
        // pointers that hold no value until the constructor has set them. The direct call
        // afterwards gives the first colouring, since the notification covers only later switches.
        OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("colorSchemaChanged"),
                                                           [this](const OVNotification &) { updateColorScheme(); });
        updateColorScheme();
    }

    // Runs once from the constructor and again for each theme notification. A themed control added
    // to the window needs a line here, or it keeps its old colours after a switch.
    void updateColorScheme()
    {
        // Fetched anew on each call, because the manager's current theme may be another object
        // after a switch; a stored pointer would keep the old colours.
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        // The call for the whole window comes first, so that the calls for single widgets after it
        // have the last word.
        theme->customizeView(this);
        theme->customizeNavigationBar(navigationBar);
        // The palette is copied, changed in one role and set again, so the title's other colours
        // stay as they were. palette() returns a const reference, which cannot be changed in
        // place.
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("navigationBarTextColor")));
        title->setPalette(titlePalette);
        theme->customizeUTCTimeViewAsBarButtonItem(timeView);
        theme->customizeBarButtonItem(syncAction);
        theme->customizeBarButtonItem(brightness);
        theme->customizeSearchBar(searchBar);
        theme->customizeDocumentTableView(table);
        theme->customizeTableHeaderView(table->horizontalHeader());
        theme->customizeLabel(label);
        theme->customizeSegmentedControl(segmented);
        theme->customizeButton(plainButton);
        theme->customizeFullColoredButton(fullButton);
        // The flag is all that differs between the calls for the confirm and the warning button:
        // false for the first, true for the second.
        theme->customizeConfirmButton(confirmButton, false);
        theme->customizeConfirmButton(warningButton, true);
        // Takes the same flag as confirmButton, so apart from the text a different look comes from
        // the enabled state, which the constructor turned off.
        theme->customizeConfirmButton(disabledConfirm, false);
        theme->customizeTextField(textField);
        theme->customizeEditableTextField(editableField);
        theme->customizeTextView(textView);
        theme->customizeRoundedView(rounded);
        theme->customizeLabel(roundedLabel);
        theme->customizeProgressView(progress);
        theme->customizeSlider(slider);
        theme->customizePageControl(pages);
        theme->customizeActivityIndicator(spinner);
        // The discrete slider is coloured here by name instead of through a customise call. Its
        // thumb shares the colour of a selected segment, so a change to that theme colour shows in
        // both controls.
        discrete->setTintColor(theme->colorForName(QStringLiteral("textColor")));
        discrete->setThumbColor(theme->colorForName(QStringLiteral("segmentedControlSelectedColor")));
        theme->customizeTabBar(tabBar);
    }

    // Plain pointers, because Qt's parent chain leads from these widgets back to the screen and
    // deletes them with it. They are public so that the test can read positions and texts.
    QToolBar *navigationBar;
    QLabel *title;
    OVUTCTimeView *timeView;
    QAction *syncAction;
    OVBrightnessPopUpButton *brightness;
    QWidget *searchBar;
    QLineEdit *searchField;
    QTableView *table;
    QLabel *label;
    OVSegmentedControl *segmented;
    QPushButton *plainButton, *fullButton, *confirmButton, *warningButton, *disabledConfirm;
    QLineEdit *textField, *editableField;
    QTextEdit *textView;
    OVRoundedView *rounded;
    QLabel *roundedLabel;
    QProgressBar *progress;
    QSlider *slider;
    OVPageControl *pages;
    OVActivityIndicator *spinner;
    SMSegmentView *segmentView;
    HADiscreteSlider *discrete;
    QTabBar *tabBar;
};

class SampleWindowScreenshotTest : public UiTestHome
{
protected:
    // Screenshots go where ORVANTA_SCREENSHOT_DIR says, for a person to look at; otherwise to a
    // temporary folder that goes with the test.
    QString shotPath(const QString &name)
    {
        // An unset variable and an empty one both give an empty string here, so either leads to
        // the temporary folder.
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // mkpath() creates missing parent folders too and succeeds when the folder already
            // exists.
            QDir().mkpath(folder);
            return QDir(folder).filePath(name);
        }
        return m_shots.filePath(name);
    }
    // The folder is removed when the fixture is destroyed, so a path inside it must not be kept
    // beyond the test.
    QTemporaryDir m_shots;
};

TEST_F(SampleWindowScreenshotTest, DayAndNightLookOfEveryControl)
{
    // The time is pinned before the shared timer is updated and before the screen is built, so the
    // time view does not depend on the real clock. 14:05:12 must appear as "14:05 UTC", without
    // the seconds.
    OVClock::setTimeSource([] { return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 12), Qt::UTC); });
    OVUTCTimer::sharedUTCTimer()->updateTime();
    manager()->switchToDefaultTheme();
    SampleScreen screen;
    screen.show();
    ASSERT_TRUE(UiEvents::waitFor([&] { return screen.isVisible(); }));

    QMap<QString, QImage> shots;
    for (const QString &mode : {QStringLiteral("night"), QStringLiteral("day")}) {
        // Switches only when the wanted mode differs from the current one. In the first pass both
        // sides are false, as night is wanted and set, so nothing happens; in the second, true
        // differs from false and nextTheme() runs.
        if ((mode == QLatin1String("day")) != manager()->isDayMode())
            manager()->nextTheme();
        // Lets queued layout and repaint events run, so the grab shows the window after the
        // switch.
        QCoreApplication::processEvents();
        OVUITheme *theme = manager()->currentTheme();
        const QImage image = screen.grab().toImage();
        ASSERT_TRUE(image.save(shotPath(QStringLiteral("sample-%1.png").arg(mode))));
        shots.insert(mode, image);

        // geometry() is relative to the parent, here the screen, so its values serve directly as
        // image coordinates as long as the device pixel ratio is 1.
        const QPoint barPoint = screen.navigationBar->geometry().topLeft() + QPoint(3, 3);
        EXPECT_EQ(image.pixelColor(barPoint).rgb(), theme->colorForName(QStringLiteral("navigationbarColor")).rgb()) << mode.toStdString();
        // Lies in the body's 12 pixel margin, four pixels from the right edge and four above the
        // tab bar, where no control is placed. In a window 760 wide, x is 756.
        const QPoint bodyPoint(screen.width() - 4, screen.tabBar->geometry().top() - 4);
        EXPECT_EQ(image.pixelColor(bodyPoint).rgb(), theme->colorForName(QStringLiteral("backgroundColor")).rgb()) << mode.toStdString();
        // QRect::bottomRight() is the last pixel inside the rectangle, so three less in each
        // direction stays within the bar. It falls on the last tab, while the selected one is
        // index 1.
        const QPoint tabPoint = screen.tabBar->geometry().bottomRight() - QPoint(3, 3);
        EXPECT_EQ(image.pixelColor(tabPoint).rgb(), theme->colorForName(QStringLiteral("tabBarColor")).rgb()) << mode.toStdString();
        EXPECT_EQ(screen.timeView->timeLabel()->text(), QStringLiteral("14:05 UTC"));

        // The popovers and the overlay in the same theme.
        std::unique_ptr<OVBrightnessPopUpViewController> brightness(
            OVBrightnessPopUpViewController::brightnessViewController());
        brightness->show();
        ASSERT_TRUE(brightness->grab().save(shotPath(QStringLiteral("brightness-%1.png").arg(mode))));
        // Like the brightness popover and the overlay, this lives for one pass, so it is created
        // under the very theme it is pictured in.
        OVTextZoomViewController zoom;
        zoom.setInitialZoomValue(120);
        zoom.show();
        ASSERT_TRUE(zoom.grab().save(shotPath(QStringLiteral("textzoom-%1.png").arg(mode))));
        OVActivityIndicatorView overlay;
        overlay.progressView()->show();
        overlay.setProgress(0.4f);
        overlay.closeButton()->show();
        overlay.showActivityIndicatorWithText(QStringLiteral("Uploading briefing…"), &screen);
        // A fraction of 0.4 must arrive as 400, so the bar counts in thousandths.
        EXPECT_EQ(overlay.progressView()->value(), 400);
        // The screen is grabbed, not the overlay, so the picture has the overlay on top of the
        // window it covers.
        ASSERT_TRUE(screen.grab().save(shotPath(QStringLiteral("overlay-%1.png").arg(mode))));
        // Taken down before the next pass, whose first picture must show the window without it.
        overlay.hideLoader();
    }
    // QImage compares pixel content, so this fails if the switch left the window looking exactly
    // the same.
    EXPECT_NE(shots.value(QStringLiteral("day")), shots.value(QStringLiteral("night")));
}

} // namespace
