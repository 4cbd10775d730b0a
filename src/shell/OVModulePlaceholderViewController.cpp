/*
 * Builds a centred icon, title and message, and puts the theme's colours on them at the first
 * show. From then on each colour scheme notification applies the theme again, while a screen not
 * yet themed ignores it and picks up the current theme when shown. The window title is the source
 * of the title text: changing it updates the label.
 */
#include "shell/OVModulePlaceholderViewController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

OVModulePlaceholderViewController::OVModulePlaceholderViewController(const QString &title, const QString &iconName,
                                                                     QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_iconLabel(new QLabel(this)), m_titleLabel(new QLabel(title, this)),
      m_messageLabel(new QLabel(tr("Nothing to show yet."), this))
{
    // This already triggers changeEvent, which writes to the title label, so the labels have to
    // exist by now; the initialiser list makes them.
    setWindowTitle(title);
    setAutoFillBackground(true);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setObjectName(QStringLiteral("placeholderTitle"));
    QFont titleFont = m_titleLabel->font();
    titleFont = OVThemeFonts::scaledFont(titleFont, 2.0);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_messageLabel->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the group in the vertical middle.
    layout->addStretch(1);
    layout->addWidget(m_iconLabel);
    layout->addSpacing(12);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_messageLabel);
    layout->addStretch(1);

    // The guarded pointer makes the callback do nothing if the screen is gone, and the token kept
    // here lets the destructor take the observer off again.
    QPointer<OVModulePlaceholderViewController> self(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self && self->m_themed)
                self->applyTheme();
        });
}

bool OVModulePlaceholderViewController::event(QEvent *event)
{
    // The flag is set by applyTheme only when there is a theme, so a show without one leaves the
    // screen unthemed and the next show tries again.
    if (event->type() == QEvent::Show && !m_themed) {
        applyTheme();
        // The themed texts and icon take other sizes: they are placed now, before the paint that
        // follows the show, not in a second layout and paint pass after it.
        if (layout())
            layout()->activate();
    }
    return QWidget::event(event);
}

OVModulePlaceholderViewController::~OVModulePlaceholderViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

QString OVModulePlaceholderViewController::titleText() const
{
    return m_titleLabel->text();
}

void OVModulePlaceholderViewController::changeEvent(QEvent *event)
{
    // The shell renames the confirmation tab after the screen is made.
    if (event->type() == QEvent::WindowTitleChange)
        m_titleLabel->setText(windowTitle());
    QWidget::changeEvent(event);
}

// Can be called repeatedly: the icon is fetched afresh and tinted from its source each time, so
// tints do not pile up over theme changes. If no icon is found under the name, the icon label
// stays as it was. The message and the icon share the muted colour.
void OVModulePlaceholderViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    m_themed = true;
    const QColor background = theme->colorForName(QStringLiteral("backgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    const QColor muted = theme->colorForName(QStringLiteral("tabBarItemColor"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    setPalette(palette);
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
    m_messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    const QIcon icon = OVUIUtilities::iconImageWithName(m_iconName);
    if (!icon.isNull())
        m_iconLabel->setPixmap(OVTemplateImage::tinted(icon.pixmap(QSize(96, 96)), muted));
}
