#include "news/screens/OVMessageAlertViewController.h"

#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A banner raised but not attached yet counts as shown: two quick raises make one banner.
bool ovMessageAlertPending = false;
} // namespace

OVMessageAlertViewController::OVMessageAlertViewController(QWidget *host) : QWidget(host)
{
    setObjectName(QStringLiteral("messageAlertBanner"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 40, 6);
    layout->setSpacing(0);
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_appUpdateAlertLabel = new QLabel(this);
    m_appUpdateAlertLabel->setObjectName(QStringLiteral("appUpdateAlertLabel"));
    for (QLabel *label : {m_contentLabel, m_messageLabel, m_appUpdateAlertLabel}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setText(QStringLiteral("\u2715"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setAccessibleName(OVLocalizedString("Close"));
    connect(m_closeButton, &QToolButton::clicked, this, &OVMessageAlertViewController::hideMessageAlert);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { applyThemeColors(false); });
    applyThemeColors(true);
}

QRect OVMessageAlertViewController::restingGeometry(int hostWidth, bool compact, int top)
{
    const int inset = compact ? 0 : horizontalInset;
    return QRect(inset, top, std::max(0, hostWidth - 2 * inset), bannerHeight);
}

void OVMessageAlertViewController::reserveBand()
{
    QWidget *host = parentWidget();
    if (!host || m_bandHost)
        return;
    m_bandHost = host;
    m_hostMargins = host->contentsMargins();
    QMargins banded = m_hostMargins;
    banded.setTop(banded.top() + bandHeight);
    host->setContentsMargins(banded);
}

void OVMessageAlertViewController::releaseBand()
{
    if (!m_bandHost)
        return;
    m_bandHost->setContentsMargins(m_hostMargins);
    m_bandHost = nullptr;
}

namespace {

// The main window's root screen: a sheet or an alert in front is no host for the banner, whose
// rest would lie over the sheet's own bar.
QWidget *messageAlertDefaultHost()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<QMainWindow *>(top); window && window->isVisible() && window->centralWidget())
            return window->centralWidget();
    return OVUIUtilities::rootViewController();
}

}

OVMessageAlertViewController *OVMessageAlertViewController::attachedBanner(QWidget *host)
{
    if (!host)
        host = messageAlertDefaultHost();
    return host ? host->findChild<OVMessageAlertViewController *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void OVMessageAlertViewController::showMessageAlertOnTop(QWidget *host)
{
    if (!host)
        host = messageAlertDefaultHost();
    if (!host || ovMessageAlertPending || attachedBanner(host))
        return;
    ovMessageAlertPending = true;
    QPointer<QWidget> target = host;
    // After the caller's current work, as a queued show.
    OVDispatch::async([target] {
        ovMessageAlertPending = false;
        if (!target || attachedBanner(target))
            return;
        (new OVMessageAlertViewController(target))->presentBanner();
    });
}

void OVMessageAlertViewController::showNoticeOnTop(const QString &title, const QString &message, QWidget *host)
{
    if (!host)
        host = messageAlertDefaultHost();
    if (!host)
        return;
    QPointer<QWidget> target = host;
    // Queued as the other banners are, so a banner raised just before is attached by then.
    OVDispatch::async([target, title, message] {
        if (!target)
            return;
        if (OVMessageAlertViewController *shown = attachedBanner(target)) {
            if (!shown->saysNotice(title, message))
                connect(shown, &QObject::destroyed, target, [target, title, message] { showNoticeOnTop(title, message, target); });
            return;
        }
        auto *banner = new OVMessageAlertViewController(target);
        banner->m_notice = std::make_pair(title, message);
        // A notice comes unasked, maybe over the control the crew member is about to click: it
        // takes no click (they reach what lies under it) and leaves by itself.
        banner->setAttribute(Qt::WA_TransparentForMouseEvents);
        banner->m_closeButton->hide();
        banner->emboldenNoticeTitle();
        banner->presentBanner();
    });
}

void OVMessageAlertViewController::emboldenNoticeTitle()
{
    if (!m_notice)
        return;
    QFont bold = m_contentLabel->font();
    bold.setBold(true);
    m_contentLabel->setFont(bold);
}

bool OVMessageAlertViewController::saysNotice(const QString &title, const QString &message) const
{
    return m_notice && m_notice->first == title && m_notice->second == message;
}

void OVMessageAlertViewController::presentBanner()
{
    QWidget *host = parentWidget();
    // The band goes above the host's screens, whose layout moves them down under it, so the banner
    // covers none of their content (their bars included) while it is up.
    const int top = host->contentsMargins().top() + restingTop;
    reserveBand();
    const QRect resting = restingGeometry(host->width(), OVUIUtilities::isCompactMode(), top);
    updateLabels();
    setGeometry(resting.translated(0, -parkedOffset - resting.top()));
    show();
    raise();
    m_closeButton->setGeometry(width() - 36, (height() - 28) / 2, 28, 28);
    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(animationMilliseconds);
    m_animation->setEndValue(resting);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_hiding)
            return;
        m_timer = new OVClockTimer(this);
        connect(m_timer, &OVClockTimer::timeout, this, &OVMessageAlertViewController::hideMessageAlert);
        m_timer->start(shownMilliseconds);
    });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OVMessageAlertViewController::updateLabels()
{
    if (m_notice) {
        m_contentLabel->setText(m_notice->first);
        m_contentLabel->setVisible(!m_notice->first.isEmpty());
        m_messageLabel->setText(m_notice->second);
        m_messageLabel->setVisible(!m_notice->second.isEmpty());
        m_appUpdateAlertLabel->hide();
        return;
    }
    const int badge = OVApplication::sharedApplication()->applicationIconBadgeNumber();
    m_contentLabel->setVisible(badge != 0);
    m_contentLabel->setText(OVLocalizedString("New content available"));
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    const qint64 messages = context ? CoreDataHelper::countNewMessages(context) : 0;
    m_messageLabel->setVisible(messages != 0);
    m_messageLabel->setText(OVLocalizedString("New notifications available: %1").arg(messages));
    const auto &update = OVAppCoreServices::current().isAppUpdateAvailable;
    m_appUpdateAlertLabel->setVisible(update && update());
    m_appUpdateAlertLabel->setText(OVLocalizedString("Please, update your OrvantaApp"));
}

void OVMessageAlertViewController::hideMessageAlert()
{
    if (m_hiding)
        return;
    m_hiding = true;
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_animation)
        m_animation->stop();
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(animationMilliseconds);
    animation->setEndValue(geometry().translated(0, -parkedOffset - geometry().top()));
    connect(animation, &QPropertyAnimation::finished, this, [this] { close(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OVMessageAlertViewController::closeEvent(QCloseEvent *event)
{
    releaseBand();
    QWidget::closeEvent(event);
}

void OVMessageAlertViewController::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position();
    QWidget::mousePressEvent(event);
}

void OVMessageAlertViewController::mouseReleaseEvent(QMouseEvent *event)
{
    // A swipe up takes the banner away.
    if (m_pressAt.y() - event->position().y() > 20)
        hideMessageAlert();
    QWidget::mouseReleaseEvent(event);
}

void OVMessageAlertViewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, m_background);
}

void OVMessageAlertViewController::applyThemeColors(bool attached)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    // Attached it lets the screen shine through a little; a recolour makes it opaque.
    if (attached)
        background.setAlphaF(0.95);
    m_background = background;
    for (QLabel *label : {m_messageLabel, m_contentLabel, m_appUpdateAlertLabel})
        theme->customizeLabel(label);
    emboldenNoticeTitle();
    const QColor warning = theme->colorForName(QStringLiteral("warningColor"));
    QPalette palette = m_appUpdateAlertLabel->palette();
    palette.setColor(QPalette::WindowText, warning);
    m_appUpdateAlertLabel->setPalette(palette);
    m_appUpdateAlertLabel->setStyleSheet(QStringLiteral("color: %1;").arg(warning.name()));
    update();
}
