#include "ui/OVWidgetCell.h"

#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

OVWidgetCell::OVWidgetCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OVWidgetCell"));
    m_numberTextField = new QLineEdit(this);
    m_numberTextField->setObjectName(QStringLiteral("numberTextField"));
    m_numberTextField->setReadOnly(true);
    m_numberTextField->setFrame(false);
    m_numberTextField->setFocusPolicy(Qt::NoFocus);
    m_numberTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_numberTextField->setFixedWidth(numberLabelWidth);
    // Taps fall through to the strip, which opens the new-content sheet.
    m_numberTextField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_activityIndicatorView = new OVActivityIndicator(OVActivityIndicator::Style::Medium, this);
    m_activityIndicatorView->setObjectName(QStringLiteral("activityIndicatorView"));
    m_promtpLabel = new QLabel(this);
    m_promtpLabel->setObjectName(QStringLiteral("promtpLabel"));
    m_promtpLabel->setTextFormat(Qt::PlainText);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_activityIndicatorView);
    m_layout->addWidget(m_numberTextField);
    m_layout->addSpacing(10);
    m_layout->addWidget(m_promtpLabel, 1);
    setActivityIndicatorVisible(false);
    setNumberTextFieldNotBold(false);
}

void OVWidgetCell::setTexts(const QString &number, const QString &prompt)
{
    m_promtpLabel->setText(prompt);
    m_numberTextField->setText(number);
    const bool line = prompt.isEmpty() && m_numberTextField->fontMetrics().horizontalAdvance(number) > numberLabelWidth - 8;
    m_promtpLabel->setVisible(!line);
    if (line) {
        m_numberTextField->setMinimumWidth(numberLabelWidth);
        m_numberTextField->setMaximumWidth(QWIDGETSIZE_MAX);
        m_numberTextField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_layout->setStretchFactor(m_numberTextField, 1);
    } else {
        m_numberTextField->setFixedWidth(numberLabelWidth);
        m_numberTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_layout->setStretchFactor(m_numberTextField, 0);
    }
}

void OVWidgetCell::setActivityIndicatorVisible(bool visible)
{
    m_activityIndicatorVisible = visible;
    m_activityIndicatorView->setHidesWhenStopped(true);
    if (visible) {
        m_activityIndicatorWidth = 20;
        m_spaceToActivityIndicator = 8;
        if (!m_activityIndicatorView->isAnimating())
            m_activityIndicatorView->startAnimating();
    } else {
        if (m_activityIndicatorView->isAnimating())
            m_activityIndicatorView->stopAnimating();
        m_activityIndicatorWidth = 0;
        m_spaceToActivityIndicator = 0;
    }
    m_activityIndicatorView->setFixedWidth(m_activityIndicatorWidth);
    m_activityIndicatorView->setVisible(visible);
    m_layout->setSpacing(m_spaceToActivityIndicator);
}

void OVWidgetCell::setNumberTextFieldNotBold(bool)
{
    QFont font = m_numberTextField->font();
    font.setBold(false);
    font.setPointSize(14);
    // Already in the theme's family when a theme is in force, as the theme sets it afterwards:
    // the field changes its font once, not twice, for every row shown.
    if (OVThemeManager::sharedThemeManager()->currentTheme())
        font = OVThemeFonts::themeFontKeepingSize(font);
    m_numberTextField->setFont(font);
}

void OVWidgetCell::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeLabel(m_promtpLabel);
        theme->customizeTextField(m_numberTextField);
    }
    QPalette palette = m_numberTextField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_numberTextField->setPalette(palette);
    setTextColor(palette.color(QPalette::Text));
}

void OVWidgetCell::setTextColor(const QColor &color)
{
    QPalette label = m_promtpLabel->palette();
    label.setColor(QPalette::WindowText, color);
    label.setColor(QPalette::Text, color);
    m_promtpLabel->setPalette(label);
    // The figure sits on the row's ground (the field's own is clear, it has no frame) in the row's
    // colour. The palette does it: a style sheet would give every row's field the slow style
    // sheet style and polish it again at every colour set.
    QPalette field = m_numberTextField->palette();
    field.setColor(QPalette::Text, color);
    field.setColor(QPalette::Base, Qt::transparent);
    m_numberTextField->setPalette(field);
}
