/*
 * Asks for a document's password on a rounded card and tells the delegate once the document has
 * opened with it. The Return key and the button both lead to tryUnlock(), which reads the field,
 * tries the document and then either shows an error or empties the field and the message.
 */
#include "pdf/ui/PVPasswordView.h"

#include "core/OVLocalized.h"
#include "pdf/PVDocument.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

PVPasswordView::PVPasswordView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    m_titleLabel = new QLabel(OVLocalizedString(QStringLiteral("This document is protected with a password.")), this);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_passwordField = new QLineEdit(this);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(OVLocalizedString(QStringLiteral("Password")));
    m_messageLabel = new QLabel(this);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_unlockButton = new QPushButton(OVLocalizedString(QStringLiteral("Unlock")), this);
    layout->addStretch();
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_passwordField);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_unlockButton);
    layout->addStretch();
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { tryUnlock(); });
    connect(m_unlockButton, &QPushButton::clicked, this, [this] { tryUnlock(); });
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeLabel(m_titleLabel);
        theme->customizeLabel(m_messageLabel);
        theme->customizeEditableTextField(m_passwordField);
        theme->customizeButton(m_unlockButton);
    }
}

void PVPasswordView::becomeFirstResponder()
{
    m_passwordField->setFocus(Qt::OtherFocusReason);
}

bool PVPasswordView::tryUnlock()
{
    // Copied out first, because the field is cleared before the delegate receives the password.
    const QString password = m_passwordField->text();
    // Without a document or with an empty field nothing is tried, and an earlier message stays.
    if (!m_document || password.isEmpty())
        return false;
    if (!m_document->unlockWithPassword(password)) {
        m_messageLabel->setText(OVLocalizedString(QStringLiteral("Wrong password. Please try again.")));
        // With the rejected text selected, the next typing replaces it.
        m_passwordField->selectAll();
        return false;
    }
    m_passwordField->clear();
    m_messageLabel->clear();
    // The delegate is told last, and no member is used after the call.
    if (m_delegate)
        m_delegate->passwordViewDidUnlockWithPassword(this, password);
    return true;
}

void PVPasswordView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor card = QColor(255, 255, 255, 235);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        const QColor themed = theme->colorForName(QStringLiteral("popoverMenuColor"));
        // A theme without a valid colour of this name leaves the nearly opaque white.
        if (themed.isValid())
            card = themed;
    }
    QPainterPath path;
    // The half-pixel inset keeps the smoothed edge inside the widget: at a width of 200 the card
    // runs from 0.5 to 199.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, card);
}
