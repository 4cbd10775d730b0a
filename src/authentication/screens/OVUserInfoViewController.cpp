/*
 * Shows the signed-in user and the outcome of the last synchronisation, and starts login and
 * sign-out from there. The texts are read from the shared preferences at each refresh, which login
 * and logout notifications and the end of a run trigger; colours and fonts come from the current
 * theme through applyTheme. Presses on the rounded view pass through an event filter that
 * separates a tap from a long press, both ending in the same login action. Sign-out is static and
 * reports through a callback, so it does not need a living panel.
 */
#include "authentication/screens/OVUserInfoViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "module/OVSyncState.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "ui/OVAlertAction.h"
#include "ui/OVRoundedView.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The long press of the platform's recogniser when the setting gives none.
constexpr int userInfoDefaultLongPressMs = 500;

// Gives an invalid colour when there is no theme, so callers test isValid before they paint.
QColor userInfoThemeColor(const char *name)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QLatin1String(name)) : QColor();
}

void userInfoSetTextColor(QWidget *widget, const QColor &color)
{
    // An invalid colour leaves the widget as it was, so a name the theme does not know never wipes
    // an earlier colour.
    if (!color.isValid())
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
    widget->setProperty("ovTintColor", color);
    // A theme's style sheet on the label would win over the palette. The same sheet is not set
    // again: each set polishes the widget anew, and a refresh sets most colours it already has.
    const QString sheet = QStringLiteral("color: %1; background: transparent;").arg(color.name());
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

}

OVUserInfoViewController::OVUserInfoViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("userInfoViewController"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_userInfoRoundedView = new OVRoundedView(this);
    m_userInfoRoundedView->setObjectName(QStringLiteral("userInfoRoundedView"));
    m_userInfoRoundedView->setCornerRadius(12);
    outer->addWidget(m_userInfoRoundedView);

    auto *grid = new QGridLayout(m_userInfoRoundedView);
    // The home screen gives the area 61 px: a name line and two status lines must fit in it.
    grid->setContentsMargins(16, 3, 16, 3);
    grid->setHorizontalSpacing(8);
    // Without vertical spacing, the 3 px margins above and below leave 55 of the 61 px for the
    // three rows.
    grid->setVerticalSpacing(0);

    m_usernameLabel = new QLabel(m_userInfoRoundedView);
    m_usernameLabel->setObjectName(QStringLiteral("usernameLabel"));
    m_usernameTextField = new QLineEdit(m_userInfoRoundedView);
    m_usernameTextField->setObjectName(QStringLiteral("usernameTextField"));
    m_usernameTextField->setReadOnly(true);
    m_usernameTextField->setFrame(false);
    m_usernameTextField->setFocusPolicy(Qt::NoFocus);
    m_usernameTextField->setTextMargins(0, 0, 0, 0);
    m_usernameTextField->setContentsMargins(0, 0, 0, 0);
    // Display only: clicks reach the panel.
    m_usernameTextField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_syncStateImageView = new QLabel(m_userInfoRoundedView);
    m_syncStateImageView->setObjectName(QStringLiteral("syncStateImageView"));
    m_chevronRightImageView = new QLabel(m_userInfoRoundedView);
    m_chevronRightImageView->setObjectName(QStringLiteral("chevronRightImageView"));
    m_lastUpdatedLabel = new QLabel(m_userInfoRoundedView);
    m_lastUpdatedLabel->setObjectName(QStringLiteral("lastUpdatedLabel"));
    m_lastSyncStatusLabel = new QLabel(m_userInfoRoundedView);
    m_lastSyncStatusLabel->setObjectName(QStringLiteral("lastSyncStatusLabel"));
    // Both status lines are scaled to nine tenths of their default font, as the Logout button is
    // below, which helps three rows fit the height.
    for (QLabel *label : {m_lastUpdatedLabel, m_lastSyncStatusLabel}) {
        QFont font = label->font();
        font = OVThemeFonts::scaledFont(font, 0.9);
        label->setFont(font);
    }
    m_logoutButton = new QPushButton(OVLocalizedString("Logout"), m_userInfoRoundedView);
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    m_logoutButton->setCursor(Qt::PointingHandCursor);
    QFont logoutFont = m_logoutButton->font();
    logoutFont = OVThemeFonts::scaledFont(logoutFont, 0.9);
    m_logoutButton->setFont(logoutFont);

    grid->addWidget(m_usernameLabel, 0, 0, Qt::AlignVCenter);
    grid->addWidget(m_usernameTextField, 0, 1);
    grid->addWidget(m_syncStateImageView, 0, 2, Qt::AlignVCenter);
    // The home screen gives the panel the height of its three lines: the compact Logout button
    // stands at the end of the name line, so that it is drawn whole at every size of the window
    // and the two status lines keep the whole width below it.
    grid->addWidget(m_logoutButton, 0, 3, Qt::AlignVCenter | Qt::AlignRight);
    // The chevron spans all three rows in column 4. The status lines below span columns 0 to 3 and
    // so end before it.
    grid->addWidget(m_chevronRightImageView, 0, 4, 3, 1, Qt::AlignVCenter | Qt::AlignRight);
    grid->addWidget(m_lastUpdatedLabel, 1, 0, 1, 4);
    grid->addWidget(m_lastSyncStatusLabel, 2, 0, 1, 4);
    // The name's column takes all spare width, which keeps the symbol at the left and the button
    // and chevron at the right edge.
    grid->setColumnStretch(1, 1);

    // A press starts this timer and its release stops it, so it fires only while the button is
    // still held. The flag is set before the action, so that the release which follows finds it
    // and does not act a second time.
    m_longPressTimer = new QTimer(this);
    m_longPressTimer->setSingleShot(true);
    connect(m_longPressTimer, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        handleUserAreaLongPress(true);
    });
    // The symbol and text labels ignore mouse presses, which then travel up to the rounded view
    // and reach this filter. The Logout button accepts its own clicks, so pressing it does not
    // count as a tap on the panel.
    m_userInfoRoundedView->installEventFilter(this);
    connect(m_logoutButton, &QPushButton::clicked, this, &OVUserInfoViewController::logoutButtonAction);

    // The theme's fonts first, so the lines are laid out once, in them; whether the Logout
    // button shows is known before, so a hidden one is not styled.
    configureLogoutButton();
    applyTheme();
    refresh();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // These observers are registered under this object and capture it, hence the removeObserver in
    // the destructor. The signal connection further down is dropped by Qt when the panel is
    // destroyed.
    center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { applyTheme(); });
    center->addObserver(this, OVSessionCredentials::userDidLoginNotification(), [this](const OVNotification &) { refresh(); });
    center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(), [this](const OVNotification &) { refresh(); });
    connect(OVSignInScreenServices::shared(), &OVSignInScreenServices::syncStateChanged, this,
            &OVUserInfoViewController::synchronizationStateChanged);
}

OVUserInfoViewController::~OVUserInfoViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // A login screen opened over this panel may be its child and go with it: its completion must
    // not reach this panel then, whose own part is gone before QWidget's destructor hides the
    // children (a QPointer to it is still set at that point).
    if (m_openedLogin)
        m_openedLogin->setCompletionHandler({});
}

void OVUserInfoViewController::setShouldShowLogoutButton(bool show)
{
    // Showing is only permitted here: configureLogoutButton still hides the button when nobody is
    // signed in or the preference is off.
    m_shouldShowLogoutButton = show;
    configureLogoutButton();
}

int OVUserInfoViewController::longPressMilliseconds() const
{
    const qint64 seconds = OVPreferences::sharedInstance()->loginActionOnLongTapSeconds();
    // The setting is in whole seconds: 2 gives 2000 ms, while 0 or a negative value gives the
    // default of 500 ms.
    return seconds > 0 ? int(seconds * 1000) : userInfoDefaultLongPressMs;
}

// Reads everything anew from the preferences, so it may be called at any time and in any state. It
// leaves the panel's background and the name's font to applyTheme.
void OVUserInfoViewController::refresh()
{
    configureUserNameLabel();
    configureUserNameTextField();
    configureLastUpdatedLabel();
    configureLastSyncLabel();
    configureLogoutButton();
}

QPixmap OVUserInfoViewController::personSymbol(const QColor &color, int size)
{
    // The person in a circle, drawn so that it needs no icon theme.
    const qreal ratio = 2.0;
    // Twice the pixels with a device pixel ratio of 2: a size of 20 makes a 40 by 40 pixmap, and
    // the drawing below still counts in 20 units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle is inset by 1 because half of the 1.4 wide pen, 0.7, falls outside its line and
    // would otherwise be cut at the edge.
    const QRectF circle(1, 1, size - 2, size - 2);
    painter.setPen(QPen(color, 1.4));
    painter.drawEllipse(circle);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    // The head is a disc centred across the width: for a size of 20 it is 6 wide, from 7 to 13
    // across and from 4 to 10 down.
    const qreal head = size * 0.30;
    painter.drawEllipse(QRectF(size / 2.0 - head / 2, size * 0.20, head, head));
    QPainterPath body;
    // The shoulders are an ellipse that runs past the bottom on purpose: for a size of 20 it spans
    // 11.2 to 21.2 down. Intersecting it with a circle slightly smaller than the ring leaves only
    // the part inside.
    body.addEllipse(QRectF(size * 0.22, size * 0.56, size * 0.56, size * 0.5));
    QPainterPath clip;
    clip.addEllipse(circle.adjusted(1, 1, -1, -1));
    painter.drawPath(body.intersected(clip));
    return pixmap;
}

QPixmap OVUserInfoViewController::chevronSymbol(const QColor &color, int size)
{
    const qreal ratio = 2.0;
    // Half the size plus 2 in width leaves room for the stroke at the tip: for 16 the pixmap is 10
    // wide, the tip lies at 8 and the 2 wide round pen reaches 9.
    QPixmap pixmap(QSize(size / 2 + 2, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked opaque, then given the colour's alpha: a translucent stroke has the painter start
    // the GUI's thread pool and wait for it, for a symbol of a few hundred pixels.
    QColor opaque = color;
    opaque.setAlpha(255);
    painter.setPen(QPen(opaque, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(2, 2), QPointF(size / 2.0, size / 2.0), QPointF(2, size - 2)}));
    if (color.alpha() < 255) {
        // DestinationIn keeps the drawn pixels and multiplies their alpha by that of the fill.
        // With an alpha of 76, a fully covered pixel ends at 76 and one covered by half at about
        // 38.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(QRectF(0, 0, size / 2 + 2, size), QColor(0, 0, 0, color.alpha()));
    }
    return pixmap;
}

void OVUserInfoViewController::configureUserNameLabel()
{
    const QColor color = userInfoThemeColor("textColor");
    // Without a text colour the symbol already shown stays as it is.
    if (!color.isValid())
        return;
    // The symbol follows the height of the name's font but never falls below 14: a height of 18
    // gives 18, one of 11 gives 14.
    const int size = qMax(14, QFontMetrics(m_usernameTextField->font()).height());
    // Drawn again only for another colour or size.
    if (color.rgba() != m_personSymbolColor || size != m_personSymbolSize || m_usernameLabel->pixmap().isNull()) {
        // Colour and size are remembered together with the pixmap they produced; changing one
        // without the others would leave an outdated symbol standing.
        m_personSymbolColor = color.rgba();
        m_personSymbolSize = size;
        m_usernameLabel->setPixmap(personSymbol(color, size));
    }
    // Four pixels wider than the symbol: a size of 18 makes the label 22 by 18.
    m_usernameLabel->setFixedSize(size + 4, size);
    userInfoSetTextColor(m_usernameLabel, color);
}

void OVUserInfoViewController::configureUserNameTextField()
{
    const QString user = OVPreferences::sharedInstance()->signedInUser();
    // Only a null name counts as signed out here, which is a narrower test than the isEmpty in
    // configureLogoutButton.
    if (user.isNull()) {
        m_usernameTextField->setText(OVLocalizedString("Not signed in"));
        return;
    }
    // Cuts at the first "@": "ab@cd" shows as "ab", a name without the sign is shown whole, and
    // one that begins with it leaves the field blank.
    const qsizetype at = user.indexOf(QLatin1Char('@'));
    m_usernameTextField->setText(at < 0 ? user : user.left(at));
    // Setting a text puts the cursor at its end, and a field too narrow for the name would scroll
    // there; going back to 0 shows the beginning.
    m_usernameTextField->setCursorPosition(0);
}

void OVUserInfoViewController::configureLastUpdatedLabel()
{
    const QDateTime last = OVPreferences::sharedInstance()->synchronizeLastSuccessfulSyncDate();
    const QString when = last.isValid() ? OVDateFormatter::utcDateTimeFormatter().format(last) : OVLocalizedString("n/a");
    // The translated text carries "%@" as its placeholder, which QString::arg does not know, so it
    // is replaced as plain text.
    m_lastUpdatedLabel->setText(OVLocalizedString("Last Success: %@").replace(QStringLiteral("%@"), when));
}

void OVUserInfoViewController::configureLastSyncLabel()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QDateTime finished = preferences->synchronizeLastSyncFinishDate();
    // The finish date decides whether the stored state means anything: the state's colour is used
    // only with a date, otherwise the label takes the normal text colour. This date may be later
    // than the last success shown above it, when a later run did not succeed.
    if (finished.isValid()) {
        m_lastSyncStatusLabel->setText(OVLocalizedString("Last Sync: %@").replace(
            QStringLiteral("%@"), OVDateFormatter::utcDateTimeFormatter().format(finished)));
        userInfoSetTextColor(m_lastSyncStatusLabel,
                             OVThemeManager::sharedThemeManager()->colorForSyncState(int(preferences->synchronizeLastSyncState())));
    } else {
        m_lastSyncStatusLabel->setText(OVLocalizedString("Last Sync: %@").replace(QStringLiteral("%@"), OVLocalizedString("n/a")));
        userInfoSetTextColor(m_lastSyncStatusLabel, userInfoThemeColor("textColor"));
    }
    // Cleared on every pass, so the outcome is told by the colour of the status line alone.
    m_syncStateImageView->clear();
}

void OVUserInfoViewController::configureLogoutButton()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // All three must hold for the button to show: the owner permits it, somebody is signed in and
    // the home screen preference is on.
    const bool hidden = !m_shouldShowLogoutButton || preferences->signedInUser().isEmpty() || !preferences->logoutButtonAtHomeEnabled();
    if (!m_logoutButton)
        return;
    m_logoutButton->setVisible(!hidden);
    // Makes up for a styling that applyTheme put off while the button was hidden. It comes before
    // the height below, which is measured with the button's font.
    if (!hidden && m_logoutButtonLookPending)
        applyLogoutButtonLook();
    // This is the height reported to the outside, 25 or 0, and the upper limit for the button. A
    // font height of 15 makes the button itself 19 high; one of 24 would need 28 and is held at
    // 25.
    m_logoutButtonHeight = hidden ? 0 : 25;
    // As high as its line of text needs, at most the 25 px the panel's name line has.
    m_logoutButton->setFixedHeight(hidden ? 0 : qMin(m_logoutButtonHeight, m_logoutButton->fontMetrics().height() + 4));
}

void OVUserInfoViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Returns before the look is marked as applied, so that a later showEvent can still find it
    // outdated and try again.
    if (!theme)
        return;
    m_appliedLook.markApplied(this);
    // In this method the theme's general styling comes first for each widget and the panel's own
    // colours after it, since the later setting wins.
    theme->customizeLabel(m_usernameLabel);
    configureUserNameLabel();
    theme->customizeTextField(m_usernameTextField);
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    // Bold is added to whatever font the theme's styling left on the field, so this has to follow
    // customizeTextField.
    QFont bold = m_usernameTextField->font();
    bold.setBold(true);
    m_usernameTextField->setFont(bold);
    if (text.isValid())
        m_usernameTextField->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: 0px; padding: 0px; color: %1; }").arg(text.name()));
    // The chevron takes the text colour at 30 per cent opacity, an alpha of 76 out of 255.
    const QColor chevron = text.isValid() ? QColor(text.red(), text.green(), text.blue(), int(255 * 0.3)) : QColor();
    if (chevron.isValid())
        m_chevronRightImageView->setPixmap(chevronSymbol(chevron, 16));
    // A hidden button (nobody signed in) takes its look when it is next shown.
    m_logoutButtonLookPending = true;
    // Asks isHidden rather than isVisible: while the panel itself is not on screen yet, a button
    // meant to show is not visible but is not hidden either, and should be styled now.
    if (m_logoutButton && !m_logoutButton->isHidden())
        applyLogoutButtonLook();
    theme->customizeLabel(m_lastUpdatedLabel);
    userInfoSetTextColor(m_lastUpdatedLabel, text);
    theme->customizeLabel(m_lastSyncStatusLabel);
    userInfoSetTextColor(m_lastSyncStatusLabel,
                         OVThemeManager::sharedThemeManager()->colorForSyncState(
                             int(OVPreferences::sharedInstance()->synchronizeLastSyncState())));
    // Repeats the rule of configureLastSyncLabel: without a finish date the state's colour, just
    // set, gives way to the text colour. A change to that rule has to be made in both places.
    if (!OVPreferences::sharedInstance()->synchronizeLastSyncFinishDate().isValid())
        userInfoSetTextColor(m_lastSyncStatusLabel, text);
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    // Also ends a highlight set by highlightUserInfoView, which paints the same background.
    if (background.isValid())
        m_userInfoRoundedView->setBackgroundColor(background);
}

void OVUserInfoViewController::applyLogoutButtonLook()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Leaves the pending flag set when there is no theme, so the next configureLogoutButton that
    // shows the button tries again.
    if (!theme || !m_logoutButton)
        return;
    m_logoutButtonLookPending = false;
    theme->customizeFullColoredButton(m_logoutButton);
    // Compact: its fixed height holds the text without the theme's padding.
    m_logoutButton->setStyleSheet(m_logoutButton->styleSheet()
                                  + QStringLiteral(" QPushButton { padding: 0px 12px; border-radius: 6px; }"));
}

// Nothing here takes the highlight back by itself: it stays until applyTheme paints the normal
// background. A theme without that colour gives no highlight.
void OVUserInfoViewController::highlightUserInfoView()
{
    const QColor color = userInfoThemeColor("tableDocumentSelectedItemColor");
    if (color.isValid())
        m_userInfoRoundedView->setBackgroundColor(color);
}

// Changes only the display. The user in the preferences is untouched, and the next
// configureUserNameTextField brings the name back.
void OVUserInfoViewController::resetUserNameTextField() { m_usernameTextField->setText(QString(QLatin1String(""))); }

void OVUserInfoViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Styling is skipped when the applied look is still current, so showing the panel again costs
    // little.
    if (!m_appliedLook.isCurrentFor(this))
        applyTheme();
    // The preferences that decide on the button may have changed without a notification this panel
    // observes, so they are read again at each showing.
    configureLogoutButton();
}

// Turns raw presses into a tap or a long press. The events are only watched: each goes on to the
// base class and is not swallowed.
bool OVUserInfoViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_userInfoRoundedView) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // A new press resets the long press flag, which would otherwise still hold the
                // result of the previous one and suppress this tap.
                m_pressed = true;
                m_longPressFired = false;
                m_longPressTimer->start(longPressMilliseconds());
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release counts only after a left press seen here. With a limit of 500 ms, letting
            // go after 200 ms stops the timer and acts as a tap; after 700 ms the timer has
            // already acted. A release outside the rounded view does nothing.
            if (m_pressed && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_pressed = false;
                m_longPressTimer->stop();
                // The end of a long press is a later state of that press: it opens nothing.
                if (!m_longPressFired && m_userInfoRoundedView->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                    userAreaTapGestureRecognizerAction();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OVUserInfoViewController::userAreaTapGestureRecognizerAction()
{
    // When either condition fails the tap is dropped silently, with no alert and no login screen.
    if (OVSignInScreenServices::shared()->canSynchronizeNow() && OVPreferences::sharedInstance()->canChangeUser())
        displayLoginWindow();
}

void OVUserInfoViewController::handleUserAreaLongPress(bool began)
{
    // Takes the same path as a tap, so the same two conditions apply.
    if (began)
        userAreaTapGestureRecognizerAction();
}

void OVUserInfoViewController::displayLoginWindow()
{
    QPointer<OVUserInfoViewController> self(this);
    // Kept only to be compared with the screen present after the call: the same pointer means that
    // no new one came up.
    OVLoginViewController *before = OVLoginViewController::lastPresented();
    OVLoginViewController::displayLogin([self](bool success, bool cancelled) {
        if (self)
            self->loginCompleted(success, cancelled);
    });
    // With single sign-on no screen may come up; only a new one carries this panel's completion.
    if (OVLoginViewController *shown = OVLoginViewController::lastPresented(); shown && shown != before)
        m_openedLogin = shown;
}

void OVUserInfoViewController::loginCompleted(bool, bool cancelled)
{
    // A cancelled login changed nothing, so the texts stay. The success flag is left unnamed
    // because credentials are asked for directly below.
    if (cancelled)
        return;
    if (OVAuthenticationController::sharedAuthenticationController()->hasCredentials())
        configureUserNameTextField();
    configureLastUpdatedLabel();
    configureLastSyncLabel();
}

void OVUserInfoViewController::synchronizationStateChanged(int oldState, int newState)
{
    // Acts only on the step out of synchronising, whatever state follows, so failed and finished
    // runs both bring the new dates and colour.
    if (oldState != newState && oldState == OVSyncStateSynchronizing)
        refresh();
}

namespace {

// The reason a sign-out would lose data that exists only on this device; nothing when none.
std::optional<QString> ovSignOutRefusal()
{
    // A missing warning and an empty one both mean that nothing would be lost. The test runs
    // before the confirmation is shown and again inside signOut.
    const std::optional<QString> warning = OVSignInScreenServices::shared()->dataWarningBeforeSignOut();
    if (!warning || warning->isEmpty())
        return std::nullopt;
    return OVLocalizedString("Logout will be cancelled to avoid data loss") + QStringLiteral(": \n ") + *warning;
}

}

void OVUserInfoViewController::logoutButtonAction()
{
    // Refuses before asking, so that nobody confirms a logout that could not go ahead.
    if (const std::optional<QString> refusal = ovSignOutRefusal()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), *refusal);
        return;
    }
    QPointer<OVUserInfoViewController> self(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Logout"), OVLocalizedString("Users content will be permanently removed from device"),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Logout"), OVAlertAction::Style::Destructive,
                                        [self] {
                                            // Queued so that the alert's action returns before the
                                            // sign-out starts. The panel may go while the alert is
                                            // open or the call waits, hence the check of self at
                                            // the last moment.
                                            OVDispatch::async([self] {
                                                if (self)
                                                    self->performLogout();
                                            });
                                        }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel)});
}

void OVUserInfoViewController::performLogout()
{
    // No result is needed: the panel updates itself on the logout notification.
    signOut({});
}

// Ends the session in up to two stages, and each outcome handled here reports to done. With OAuth
// the answer comes after this method has returned, so done must hold on to whatever it uses.
void OVUserInfoViewController::signOut(std::function<void(bool signedOut)> done)
{
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing
    // and the paths below need no test.
    if (!done)
        done = [](bool) {};
    // Tested again although logoutButtonAction did so: data may have appeared while the
    // confirmation was open, and other callers come here directly.
    if (const std::optional<QString> refusal = ovSignOutRefusal()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), *refusal);
        done(false);
        return;
    }
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    // Read before the logout for the log line, while the session still knows its user.
    const QString user = session->firstGenAuthentication()->user();
    OVLog::info(QStringLiteral("User %1 signed out").arg(user.isEmpty() ? QStringLiteral("NO-USER") : user));
    // Without OAuth there is no provider session to end: the local logout is enough and done is
    // called before this method returns.
    if (!OVPreferences::sharedInstance()->isOAuthEnabled()) {
        session->logout();
        done(true);
        return;
    }
    // The provider comes first and the device's session is ended only once that succeeded. The
    // reverse order would leave the device signed out while the provider still holds a session.
    session->logoutWithCompletionHandler([done](const std::optional<OVError> &error) {
        // Both values are copied into a queued call, so the local logout does not run inside the
        // provider's completion.
        OVDispatch::async([error, done] {
            if (!error) {
                OVAuthenticationController::sharedAuthenticationController()->logout();
                done(true);
                return;
            }
            OVLog::info(QStringLiteral("Logout error %1").arg(error->text()));
            // The user may still sign out on this device only; whoever asked goes no further.
            OVLoginViewController::offerLocalLogout(*error);
            done(false);
        });
    });
}
