/*
 * Lays a widget over the app's window and shows one of three stacked pages on it: locked, passcode
 * prompt or new passcode. authenticateWithPasscode() stores the caller's completion and opens the
 * prompt; submitPasscode() and cancelPasscode() both leave through endPasscodeCheck(), which
 * empties the stored completion before calling it. No result hides the gate, not even success: the
 * page goes back to locked and the widget stays up until dismissGate() is called. The locked
 * page's button and a newly set passcode both hand control to the shared
 * OVAuthenticationController, which starts the next run.
 */
#include "authentication/screens/OVPasscodeGateViewController.h"

#include "authentication/OVAppPasscode.h"
#include "authentication/OVAuthenticationController.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int gateCardWidth = 400;

// A wrapped label's height depends on its width, which is why setPage() measures the page at the
// card's width. Only the title turns wrapping off.
QLabel *gateLabel(const QString &text, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *gateField(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(38);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

// Draws the padlock in the given colour. All coordinates are fractions of size, so at size 40 the
// body starts at y 16.8 and is 20 high.
QPixmap gateLockSymbol(const QColor &color, int size)
{
    const qreal ratio = 2.0;
    // The pixmap holds twice the pixels per side (80 by 80 for size 40), and its device pixel
    // ratio lets the painter go on working in 40 by 40 logical units. The ratio has to be set
    // before the painter opens.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, size * 0.08, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF shackle(size * 0.28, size * 0.08, size * 0.44, size * 0.5);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0 to
    // 180 * 16 is the upper half of the ellipse.
    painter.drawArc(shackle, 0, 180 * 16);
    // The two legs run from the ends of the arc to 0.45 of the size, just past the body's top edge
    // at 0.42, so the body drawn afterwards covers their round ends.
    painter.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), size * 0.45));
    painter.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), size * 0.45));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(size * 0.16, size * 0.42, size * 0.68, size * 0.5), size * 0.08, size * 0.08);
    return pixmap;
}

}

// Builds all three pages once; later calls only switch between them and change their texts. Qt's
// parent ownership frees the child widgets with the gate, and the gate with the window.
OVPasscodeGateViewController::OVPasscodeGateViewController(QWidget *window) : QWidget(window), m_window(window)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("passcodeGate"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("passcodeGateCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setFixedWidth(gateCardWidth);
    outer->addStretch(1);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    outer->addStretch(1);

    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(28, 28, 28, 28);
    cardLayout->setSpacing(12);
    m_logo = new QLabel(m_card);
    m_logo->setAlignment(Qt::AlignCenter);
    m_titleLabel = gateLabel(OVLocalizedString("Orvanta Authentication"), m_card, false);
    QFont title = m_titleLabel->font();
    title.setBold(true);
    title = OVThemeFonts::scaledFont(title, 1.25);
    m_titleLabel->setFont(title);
    cardLayout->addWidget(m_logo);
    cardLayout->addWidget(m_titleLabel);
    m_pages = new QStackedWidget(m_card);
    cardLayout->addWidget(m_pages);

    // Locked: what shows behind an alert, after a cancel or a failure.
    auto *locked = new QWidget(m_pages);
    auto *lockedLayout = new QVBoxLayout(locked);
    lockedLayout->setContentsMargins(0, 0, 0, 0);
    lockedLayout->setSpacing(14);
    lockedLayout->addWidget(gateLabel(OVLocalizedString("Orvanta is locked. Unlock it to continue."), locked));
    m_lockedUnlockButton = new QPushButton(OVLocalizedString("Unlock"), locked);
    m_lockedUnlockButton->setObjectName(QStringLiteral("lockedUnlockButton"));
    lockedLayout->addWidget(m_lockedUnlockButton);
    // The pages must be added in the order of the Page enum (Locked 0, Passcode 1, SetPasscode 2),
    // because page() and setPage() cast straight between the enum and the stack's index.
    m_pages->addWidget(locked);

    // Passcode prompt.
    auto *prompt = new QWidget(m_pages);
    auto *promptLayout = new QVBoxLayout(prompt);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    promptLayout->setSpacing(10);
    m_reasonLabel = gateLabel(QString(), prompt);
    m_reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    m_passcodeField = gateField(QStringLiteral("passcodeField"), OVLocalizedString("Passcode"), prompt);
    m_messageLabel = gateLabel(QString(), prompt);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_unlockButton = new QPushButton(OVLocalizedString("Unlock"), prompt);
    m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
    m_cancelButton = new QPushButton(OVLocalizedString("Cancel"), prompt);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_unlockButton);
    promptLayout->addWidget(m_reasonLabel);
    promptLayout->addWidget(m_passcodeField);
    promptLayout->addWidget(m_messageLabel);
    promptLayout->addLayout(buttons);
    m_pages->addWidget(prompt);

    // Setting the passcode.
    auto *setPage = new QWidget(m_pages);
    auto *setLayout = new QVBoxLayout(setPage);
    setLayout->setContentsMargins(0, 0, 0, 0);
    setLayout->setSpacing(10);
    m_setReasonLabel = gateLabel(OVLocalizedString("Choose a passcode of at least 4 characters. Orvanta asks for it when it comes to the front."), setPage);
    m_newPasscodeField = gateField(QStringLiteral("newPasscodeField"), OVLocalizedString("New passcode"), setPage);
    m_confirmPasscodeField = gateField(QStringLiteral("confirmPasscodeField"), OVLocalizedString("Repeat the passcode"), setPage);
    m_setMessageLabel = gateLabel(QString(), setPage);
    m_setPasscodeButton = new QPushButton(OVLocalizedString("Set passcode"), setPage);
    m_setPasscodeButton->setObjectName(QStringLiteral("setPasscodeButton"));
    setLayout->addWidget(m_setReasonLabel);
    setLayout->addWidget(m_newPasscodeField);
    setLayout->addWidget(m_confirmPasscodeField);
    setLayout->addWidget(m_setMessageLabel);
    setLayout->addWidget(m_setPasscodeButton);
    m_pages->addWidget(setPage);

    for (QPushButton *button : {m_lockedUnlockButton, m_unlockButton, m_cancelButton, m_setPasscodeButton}) {
        button->setMinimumHeight(38);
        button->setCursor(Qt::PointingHandCursor);
    }
    // Goes through the controller instead of opening the prompt here: a prompt opened directly
    // would have no completion to answer.
    connect(m_lockedUnlockButton, &QPushButton::clicked, this, [] {
        OVAuthenticationController::sharedAuthenticationController()->authenticateWithBioMetrics();
    });
    connect(m_unlockButton, &QPushButton::clicked, this, &OVPasscodeGateViewController::submitPasscode);
    connect(m_passcodeField, &QLineEdit::returnPressed, this, &OVPasscodeGateViewController::submitPasscode);
    connect(m_cancelButton, &QPushButton::clicked, this, &OVPasscodeGateViewController::cancelPasscode);
    connect(m_setPasscodeButton, &QPushButton::clicked, this, &OVPasscodeGateViewController::submitNewPasscode);
    // Return submits from the repeat field only; in the first field it is not connected.
    connect(m_confirmPasscodeField, &QLineEdit::returnPressed, this, &OVPasscodeGateViewController::submitNewPasscode);

    if (m_window)
        m_window->installEventFilter(this);
    // A child hidden explicitly stays hidden when its window is shown, so the gate appears only
    // through showGate().
    hide();
    // Needs every label, field and button above to exist, since it styles them through the member
    // pointers.
    applyTheme();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { applyTheme(); });
}

OVPasscodeGateViewController::~OVPasscodeGateViewController()
{
    // The observer's lambda captures this, so it must be gone before the object is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // Clears the registration only if it is this gate; another helper registered as current stays
    // in place.
    if (OVBiometricAuthenticationHelper::current() == this)
        OVBiometricAuthenticationHelper::setCurrent(nullptr);
}

OVPasscodeGateViewController::Page OVPasscodeGateViewController::page() const { return Page(m_pages->currentIndex()); }

// Switches the page and fixes the stack's height to it. Left to itself, a QStackedWidget asks for
// the room of its largest page, and the card would keep that height on the short locked page.
void OVPasscodeGateViewController::setPage(Page page)
{
    m_pages->setCurrentIndex(int(page));
    // Wrapped explanations need the height they take at the card's width, not at their own.
    QWidget *current = m_pages->currentWidget();
    // The 28 is the card layout's left and right margin, giving 400 - 56 = 344. A change to those
    // margins has to be made here too.
    const int width = gateCardWidth - 2 * 28;
    const int height = current->hasHeightForWidth() ? current->heightForWidth(width) : current->sizeHint().height();
    m_pages->setFixedHeight(std::max(height, current->minimumSizeHint().height()));
}

void OVPasscodeGateViewController::coverWindow()
{
    if (!m_window)
        return;
    // The central widget may change (splash, then the shell): the gate follows the window itself.
    setGeometry(m_window->rect());
    raise();
}

bool OVPasscodeGateViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A child added to the window can land above the gate, and a resize leaves the gate at its old
    // size. Both are handled later, since an added child may not be fully constructed yet. The
    // gate may be deleted or hidden by then, hence the QPointer and the second visibility check.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) && isVisible())
        OVDispatch::async([self = QPointer<OVPasscodeGateViewController>(this)] {
            if (self && self->isVisible())
                self->coverWindow();
        });
    // The event is only observed; the window still gets it.
    return QWidget::eventFilter(watched, event);
}

void OVPasscodeGateViewController::paintEvent(QPaintEvent *event)
{
    // Opaque over everything: nothing of the app shows through.
    QPainter painter(this);
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Without a theme the colour is invalid, as an unset QColor is, and the palette's window
    // colour is used.
    const QColor background = theme ? theme->colorForName(QStringLiteral("backgroundColor")) : QColor();
    painter.fillRect(rect(), background.isValid() ? background : palette().window().color());
    QWidget::paintEvent(event);
}

// Runs at construction and on each colour schema notification. Without a theme the present styling
// stays as it is.
void OVPasscodeGateViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor card = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    const QColor border = theme->colorForName(QStringLiteral("borderColor"));
    const QColor error = theme->colorForName(QStringLiteral("errorColor"));
    const QColor field = theme->colorForName(QStringLiteral("formInputTextBackgroundColor"));
    // Set on the card, the rules reach the labels and fields inside it, while the object name
    // keeps the border to the card itself. A missing border or field colour falls back to the
    // card's colour, so that part blends in.
    m_card->setStyleSheet(QStringLiteral("QWidget#passcodeGateCard { background-color: %1; border: 1px solid %2; border-radius: 16px; }"
                                         " QLabel { color: %3; background: transparent; }"
                                         " QLineEdit { background-color: %4; color: %3; border: 1px solid %2; border-radius: 8px;"
                                         " padding: 4px 10px; font-size: 16px; }")
                              .arg(card.name(), (border.isValid() ? border : card).name(), text.name(),
                                   (field.isValid() ? field : card).name()));
    // A widget's own style sheet wins over its parent's, so the two message labels keep this
    // colour despite the card's QLabel rule.
    const QString errorRule = QStringLiteral("color: %1; background: transparent;").arg((error.isValid() ? error : text).name());
    m_messageLabel->setStyleSheet(errorRule);
    m_setMessageLabel->setStyleSheet(errorRule);
    for (QPushButton *button : {m_lockedUnlockButton, m_unlockButton, m_setPasscodeButton})
        theme->customizeFullColoredButton(button);
    theme->customizeButton(m_cancelButton);
    m_logo->setPixmap(gateLockSymbol(text, 40));
    update();
}

void OVPasscodeGateViewController::showGate()
{
    OV_ASSERT_MAIN_THREAD();
    if (!m_window)
        return;
    // Only a gate that was not visible starts at the locked page; a repeated call leaves an open
    // prompt or the new passcode page alone.
    if (!isVisible())
        setPage(Page::Locked);
    coverWindow();
    show();
    raise();
}

// Wipes the typed text and hides the widget. It calls no completion: one still unanswered stays
// stored.
void OVPasscodeGateViewController::dismissGate()
{
    m_passcodeField->clear();
    m_messageLabel->clear();
    hide();
}

// Answers through OVDispatch::async and not inside the call, and leaves the gate's page and
// visibility as they are.
void OVPasscodeGateViewController::authenticateWithBiometrics(const QString &, const QString &, const QString &,
                                                              Completion completion)
{
    // The desktop has no biometry for the app to ask: the gate goes on to the passcode.
    OVDispatch::async([completion] {
        if (completion)
            completion(Result::biometryNotAvailable);
    });
}

void OVPasscodeGateViewController::authenticateWithPasscode(const QString &reason, const QString &, Completion completion)
{
    // Checked before anything is touched, so this exit neither shows the gate nor ends an earlier
    // prompt.
    if (!OVAppPasscode::isSet()) {
        OVDispatch::async([completion] {
            if (completion)
                completion(Result::passcodeNotSet);
        });
        return;
    }
    // A prompt still open for an earlier run is answered as cancelled by the system.
    if (m_passcodeCompletion)
        endPasscodeCheck(Result::systemCancel);
    // Stored only after the earlier prompt has ended, because endPasscodeCheck() empties this
    // member.
    m_passcodeCompletion = std::move(completion);
    // Wrong attempts are counted per prompt, not across prompts.
    m_failedAttempts = 0;
    m_reasonLabel->setText(reason.isEmpty() ? messageForResult(Result::biometryLockout) : reason);
    m_passcodeField->clear();
    m_messageLabel->clear();
    // Must come before setPage(): showGate() puts a hidden gate on the locked page and would undo
    // the switch.
    showGate();
    setPage(Page::Passcode);
    m_passcodeField->setFocus();
}

void OVPasscodeGateViewController::submitPasscode()
{
    // An empty entry is not counted as an attempt, and without a stored completion there is nobody
    // to answer.
    if (!m_passcodeCompletion || m_passcodeField->text().isEmpty())
        return;
    // Copied first so that the field can be emptied before the check; every attempt starts with an
    // empty field.
    const QString typed = m_passcodeField->text();
    m_passcodeField->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool valid = OVAppPasscode::verifyPasscode(typed);
    QApplication::restoreOverrideCursor();
    if (valid) {
        endPasscodeCheck(Result::success);
        return;
    }
    // With maximumAttempts at 5, wrong entries one to four show the message below and the fifth
    // ends the prompt as failed.
    if (++m_failedAttempts >= maximumAttempts) {
        endPasscodeCheck(Result::authenticationFailed);
        return;
    }
    m_messageLabel->setText(OVLocalizedString("Wrong passcode. Please try again."));
    // The height was fixed before this message was set, so the page is measured again.
    m_pages->setFixedHeight(m_pages->currentWidget()->sizeHint().height());
}

void OVPasscodeGateViewController::cancelPasscode() { endPasscodeCheck(Result::userCancel); }

// The single way out of a prompt, whatever the result. With no prompt open it just shows the
// locked page.
void OVPasscodeGateViewController::endPasscodeCheck(Result result)
{
    // Taken out of the member before the call, so a completion that opens a new prompt can store
    // its own without it being wiped here. The explicit null is needed because a moved-from
    // std::function has an unspecified state.
    Completion completion = std::move(m_passcodeCompletion);
    m_passcodeCompletion = nullptr;
    m_passcodeField->clear();
    m_messageLabel->clear();
    // Until the next prompt the gate shows that the app is locked.
    setPage(Page::Locked);
    // Called last, so a page the completion opens is not replaced by the locked one.
    if (completion)
        completion(result);
}

void OVPasscodeGateViewController::openPasscodeSettings()
{
    // First for the same reason as in authenticateWithPasscode(): it may reset the page.
    showGate();
    m_newPasscodeField->clear();
    m_confirmPasscodeField->clear();
    m_setMessageLabel->clear();
    setPage(Page::SetPasscode);
    m_newPasscodeField->setFocus();
}

void OVPasscodeGateViewController::submitNewPasscode()
{
    const QString first = m_newPasscodeField->text();
    const QString second = m_confirmPasscodeField->text();
    // Both entries stay in their fields after an error, so the user can correct them.
    if (first != second) {
        m_setMessageLabel->setText(OVLocalizedString("The two passcodes differ."));
        m_pages->setFixedHeight(m_pages->currentWidget()->sizeHint().height());
        return;
    }
    OVError error;
    // No length check is made here: OVAppPasscode decides, and its error text is shown as it is.
    if (!OVAppPasscode::setPasscode(first, &error)) {
        m_setMessageLabel->setText(error.text());
        m_pages->setFixedHeight(m_pages->currentWidget()->sizeHint().height());
        return;
    }
    m_newPasscodeField->clear();
    m_confirmPasscodeField->clear();
    setPage(Page::Locked);
    // As after coming back from the settings: the gate runs again and asks for the new passcode.
    OVAuthenticationController::sharedAuthenticationController()->authenticateWithBioMetrics();
}

// Leaves the gate's own page and visibility untouched.
void OVPasscodeGateViewController::showAlert(const QString &title, const QString &message, std::function<void()> action)
{
    OVUIUtilities::showAlertWithTitle(title, message, std::move(action));
}
