/*
 * Builds the password panel from a status line, a field and an unlock button, and paints the card
 * and the lock behind them by hand. setDocument takes the document, and updatePasswordView decides
 * from its lock state and encryption filter whether the field and button show. Return and the
 * button both end in tryUnlock, which asks the delegate, tries the document and reports the
 * outcome through the delegate. The delegate is a plain pointer the panel does not own, while the
 * document is held by shared pointer.
 */
#include "pdfreader/PVPasswordView.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>

PVPasswordView::PVPasswordView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVPasswordView"));
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("PVPasswordStatus"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    QFont font = m_statusLabel->font();
    font.setPixelSize(14);
    m_statusLabel->setFont(font);
    // The card is light in either theme: dark text on it.
    m_statusLabel->setStyleSheet(QStringLiteral("QLabel { color: #1c1c1e; background: transparent; }"));
    m_passwordField = new QLineEdit(this);
    m_passwordField->setObjectName(QStringLiteral("PVPasswordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    m_passwordField->setStyleSheet(QStringLiteral("QLineEdit { color: #1c1c1e; background: white; border: 1px solid #a0a0a8; border-radius: 5px; padding: 0 4px; }"));
    m_unlockButton = new QPushButton(PVLocalize(QStringLiteral("Unlock")), this);
    m_unlockButton->setObjectName(QStringLiteral("PVPasswordUnlock"));
    m_unlockButton->setStyleSheet(QStringLiteral("QPushButton { color: #0a60d0; background: transparent; border: none; font-weight: bold; }"
                                                 "QPushButton:disabled { color: #a0a0a8; }"));
    connect(m_passwordField, &QLineEdit::textEdited, this, [this](const QString &text) { m_unlockButton->setEnabled(!text.isEmpty()); });
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { tryUnlock(); });
    connect(m_unlockButton, &QPushButton::clicked, this, [this] { tryUnlock(); });
    updatePasswordView();
}

// Asks the first provider only. No document and no providers both give an empty string, which
// updatePasswordView reads as no unsupported filter.
QString PVPasswordView::encryptionFilterOfDocument(PVDocument *document)
{
    if (!document)
        return QString();
    const auto providers = document->documentProviders();
    return providers.isEmpty() ? QString() : providers.first()->encryptionFilter();
}

// The comparison is by pointer, so setting the same document again leaves a half-typed password in
// place.
void PVPasswordView::setDocument(const std::shared_ptr<PVDocument> &document)
{
    if (document == m_document)
        return;
    m_document = document;
    m_passwordField->clear();
    updatePasswordView();
}

void PVPasswordView::updatePasswordView()
{
    const QString filter = encryptionFilterOfDocument(m_document.get());
    // Without a document the field shows too, which is the state the constructor leaves. With one,
    // it takes both a lock and an empty filter.
    const bool unlockable = !m_document || (m_document->isLocked() && filter.isEmpty());
    m_passwordField->setVisible(unlockable);
    m_unlockButton->setVisible(unlockable);
    if (unlockable) {
        m_statusLabel->setText(PVLocalize(QStringLiteral("Please enter the password.")));
    } else {
        m_passwordField->clearFocus();
        m_statusLabel->setText(PVLocalize(QStringLiteral("This document cannot be unlocked. %1 is unsupported.")).arg(filter));
    }
    // The children are placed from the panel's own size, so centring first or last makes no
    // difference to them.
    centreInSuperview();
    layoutSubviews();
}

bool PVPasswordView::becomeFirstResponder()
{
    // isHidden is true only after an explicit hide, so this also works before the panel itself is
    // on screen, where isVisible would be false.
    if (m_passwordField->isHidden())
        return false;
    m_passwordField->setFocus(Qt::OtherFocusReason);
    return true;
}

// The delegate calls run in a fixed order: should, will, then either did fail or did unlock. A
// refusal from should ends the attempt before the document is touched, and without a delegate the
// attempt goes straight to the document.
bool PVPasswordView::tryUnlock()
{
    PVLogVerbose(QStringLiteral("pressed unlock button"));
    // A copy of the text, since the field is cleared before the delegate gets the password in the
    // last call.
    const QString password = m_passwordField->text();
    if (m_passwordField->isHidden() || !m_document)
        return false;
    if (m_delegate && !m_delegate->passwordViewShouldUnlockWithPassword(this, password))
        return false;
    if (m_delegate)
        m_delegate->passwordViewWillUnlockWithPassword(this, password);
    if (!m_document->unlockWithPassword(password)) {
        if (m_delegate)
            m_delegate->passwordViewDidFailToUnlockWithPassword(this, password);
        if (m_shakeOnError)
            shake();
        // The rejected text stays selected, so the next key typed replaces it.
        m_passwordField->selectAll();
        return false;
    }
    m_passwordField->clearFocus();
    m_passwordField->clear();
    if (m_delegate)
        m_delegate->passwordViewDidUnlockWithPassword(this, password);
    return true;
}

bool PVPasswordView::isShaking() const
{
    return m_shake && m_shake->state() == QAbstractAnimation::Running;
}

// The animation deletes itself once stopped, and m_shake is a QPointer, so it turns null instead
// of dangling. isShaking therefore tests both the pointer and the state.
void PVPasswordView::shake()
{
    if (m_shake)
        m_shake->stop();
    // A shake cut short can leave the panel up to 20 points off. Centring before reading the
    // position keeps that offset from becoming the new home.
    centreInSuperview();
    const QPoint home = pos();
    auto *animation = new QPropertyAnimation(this, "pos", this);
    // 20 points either way, three times there and back in about 0.42 s, then home.
    animation->setDuration(420);
    animation->setStartValue(home - QPoint(20, 0));
    // The keys split the 420 ms into six steps of 70 ms: from -20 at the start to +20, -20, +20,
    // -20, +20, and then home.
    for (int i = 1; i < 6; ++i)
        animation->setKeyValueAt(i / 6.0, home + QPoint(i % 2 ? 20 : -20, 0));
    animation->setEndValue(home);
    m_shake = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Does nothing without a parent. A panel of 300 by 240 in a parent of 800 by 600 goes to (250,
// 180).
void PVPasswordView::centreInSuperview()
{
    if (QWidget *superview = parentWidget())
        move((superview->width() - width()) / 2, (superview->height() - height()) / 2);
}

// Everything hangs from the bottom edge. For a panel of 300 by 240 on a pad, the field spans x 30
// to 270 from y 150, and the button ends at x 270 with its bottom at 148, two points above the
// field. Elsewhere both sit 10 points lower.
void PVPasswordView::layoutSubviews()
{
    const int W = width(), H = height();
    m_statusLabel->setGeometry(10, H - 60, W - 20, 50);
    const int fieldY = H - (OVIsPadIdiom() ? 90 : 80);
    m_passwordField->setGeometry(30, fieldY, W - 60, 30);
    // The unlock button just above the field's right end, under the lock.
    const int buttonWidth = std::max(64, m_unlockButton->sizeHint().width());
    m_unlockButton->setGeometry(W - 30 - buttonWidth, fieldY - 30, buttonWidth, 28);
}

void PVPasswordView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

bool PVPasswordView::event(QEvent *event)
{
    // A new parent means a new centre, so the panel is placed again whenever it is moved to
    // another one.
    if (event->type() == QEvent::ParentChange)
        centreInSuperview();
    return QWidget::event(event);
}

void PVPasswordView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The extra point left free at the right and bottom is where the shifted shadow shows.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -2, -2);
    QPainterPath path;
    path.addRoundedRect(bounds, 5, 5);
    // A shadow one point down and right, then the card's light gradient.
    painter.fillPath(path.translated(1, 1), QColor(0, 0, 0, 160));
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1));
    gradient.setColorAt(1, QColor::fromRgbF(0.9, 0.9, 0.9));
    painter.fillPath(path, gradient);
    // The lock, fitted into the bounds inset by 60 and lifted by 35 points.
    const QRectF area = QRectF(rect()).adjusted(60, 60, -60, -60);
    // For 300 by 240 the area is 180 by 120, so the side is min(180, 85) * 0.75 = 63.75. At 10 or
    // less the lock is left out and only the card is drawn.
    const double side = std::min(area.width(), area.height() - 35) * 0.75;
    if (side <= 10)
        return;
    QRectF lock(0, 0, side * 0.7, side);
    lock.moveCenter(area.center() - QPointF(0, 35));
    const QRectF body(lock.left(), lock.top() + lock.height() * 0.42, lock.width(), lock.height() * 0.58);
    const QRectF shackle(lock.left() + lock.width() * 0.18, lock.top(), lock.width() * 0.64, lock.height() * 0.8);
    painter.setPen(QPen(QColor(110, 110, 118), side * 0.09, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(shackle.left(), body.top());
    arc.lineTo(shackle.left(), shackle.top() + shackle.width() / 2);
    // Qt counts angles anticlockwise from three o'clock, so starting at 180 and sweeping -180 goes
    // from the left leg over the top to the right leg.
    arc.arcTo(QRectF(shackle.left(), shackle.top(), shackle.width(), shackle.width()), 180, -180);
    arc.lineTo(shackle.right(), body.top());
    painter.drawPath(arc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 136));
    painter.drawRoundedRect(body, side * 0.06, side * 0.06);
    painter.setBrush(QColor(70, 70, 76));
    painter.drawEllipse(QPointF(body.center().x(), body.center().y() - body.height() * 0.08), side * 0.06, side * 0.06);
}
