/*
 * Builds a title bar over an empty content area, which subclasses fill through contentLayout(),
 * and colours both from the current theme. The constructor subscribes applyTheme() to colour
 * scheme changes but does not run it, so a subclass calls it once its own widgets exist. The token
 * from that subscription is kept for the destructor, which ends it. The leading button is made on
 * demand inside a slot found by its object name, and applyTheme() colours it together with the
 * close button.
 */
#include "diagnostics/screens/OVDiagnosticsSheet.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

OVDiagnosticsSheet::OVDiagnosticsSheet(const QString &title, QWidget *parent)
    : QWidget(parent), m_bar(new QWidget(this)), m_barLayout(new QHBoxLayout(m_bar)), m_titleLabel(new QLabel(title, m_bar)),
      m_closeButton(new QToolButton(m_bar)), m_contentLayout(new QVBoxLayout)
{
    OV_ASSERT_MAIN_THREAD();
    setWindowTitle(title);
    // The background is painted from the palette's Window colour, which applyTheme() sets.
    setAutoFillBackground(true);
    // The form sheet leaves its bar away: this bar has the close button.
    setProperty("ovSheetHasCloseControl", true);
    m_bar->setObjectName(QStringLiteral("diagnosticsBar"));
    m_bar->setAutoFillBackground(true);
    m_bar->setFixedHeight(48);
    m_titleLabel->setObjectName(QStringLiteral("diagnosticsTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont = OVThemeFonts::scaledFont(titleFont, 1.2);
    m_titleLabel->setFont(titleFont);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIconSize(QSize(24, 24));
    const QIcon closeIcon = OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon"));
    // The text cross stands in when the icon is not found; applyTheme() then leaves the icon alone
    // and only colours the text.
    if (closeIcon.isNull())
        m_closeButton->setText(QStringLiteral("✕"));
    else
        m_closeButton->setIcon(closeIcon);
    m_closeButton->setToolTip(tr("Close"));
    connect(m_closeButton, &QToolButton::clicked, this, &OVDiagnosticsSheet::dismiss);

    m_barLayout->setContentsMargins(8, 4, 8, 4);
    // A fixed slot at the leading end keeps the title centred with or without a leading button.
    auto *leadingSlot = new QWidget(m_bar);
    // leadingButton() looks the slot up by this name, so the two strings must stay the same.
    leadingSlot->setObjectName(QStringLiteral("leadingSlot"));
    leadingSlot->setFixedWidth(40);
    leadingSlot->setLayout(new QHBoxLayout);
    leadingSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_barLayout->addWidget(leadingSlot);
    m_barLayout->addWidget(m_titleLabel, 1);
    // The same 40 pixels as the leading slot: with equal widths on both sides, the stretched title
    // stays in the middle of the bar.
    m_closeButton->setFixedWidth(40);
    m_barLayout->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    m_contentLayout->setContentsMargins(16, 12, 16, 16);
    layout->addLayout(m_contentLayout, 1);

    // The guarded pointer turns the callback into a no-op once the sheet is gone. The call is
    // virtual, so a theme change reaches the subclass's applyTheme().
    QPointer<OVDiagnosticsSheet> self(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self)
                self->applyTheme();
        });
}

OVDiagnosticsSheet::~OVDiagnosticsSheet()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

// Later calls return the same button. It gets its colour and its "ovIconName" icon in
// applyTheme(), so a button made or named after that waits for the next run.
QToolButton *OVDiagnosticsSheet::leadingButton()
{
    if (!m_leadingButton) {
        QWidget *slot = m_bar->findChild<QWidget *>(QStringLiteral("leadingSlot"));
        m_leadingButton = new QToolButton(slot);
        m_leadingButton->setAutoRaise(true);
        m_leadingButton->setIconSize(QSize(24, 24));
        slot->layout()->addWidget(m_leadingButton);
    }
    return m_leadingButton;
}

void OVDiagnosticsSheet::setTitle(const QString &title)
{
    setWindowTitle(title);
    m_titleLabel->setText(title);
}

void OVDiagnosticsSheet::dismiss()
{
    // Inside a dialog the whole dialog is closed, since closing only this widget would leave an
    // empty frame open. Standing alone, the widget closes itself.
    if (auto *sheet = qobject_cast<QDialog *>(window()); sheet && static_cast<QWidget *>(sheet) != this) {
        sheet->close();
        return;
    }
    close();
}

OVUITheme *OVDiagnosticsSheet::currentTheme()
{
    return OVThemeManager::sharedThemeManager()->currentTheme();
}

// Gives the colour as "#AARRGGBB", for example "#ffff0000" for opaque red, and an empty string
// when there is no theme.
QString OVDiagnosticsSheet::colorName(const QString &key)
{
    OVUITheme *theme = currentTheme();
    return theme ? theme->colorForName(key).name(QColor::HexArgb) : QString();
}

void OVDiagnosticsSheet::applyTheme()
{
    OVUITheme *theme = currentTheme();
    if (!theme)
        return;
    const QColor background = theme->colorForName(QStringLiteral("backgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    const QColor bar = theme->colorForName(QStringLiteral("navigationbarColor"));
    const QColor barText = theme->colorForName(QStringLiteral("navigationBarTextColor"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::ButtonText, text);
    setPalette(palette);
    QPalette barPalette = m_bar->palette();
    // A theme without valid bar colours falls back to its general background and text colours,
    // here and for the title and icons below.
    barPalette.setColor(QPalette::Window, bar.isValid() ? bar : background);
    barPalette.setColor(QPalette::WindowText, barText.isValid() ? barText : text);
    m_bar->setPalette(barPalette);
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg((barText.isValid() ? barText : text).name()));
    const QColor tint = barText.isValid() ? barText : text;
    // The bar's icons are templates: they take the bar's text colour.
    for (QToolButton *button : {m_closeButton, m_leadingButton}) {
        // The leading button is null until leadingButton() has been called.
        if (!button)
            continue;
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 0px; }").arg(tint.name()));
        const QString iconName = button->property("ovIconName").toString();
        // The close button needs no "ovIconName": without one it takes "closeIcon". Another button
        // is looked up by its property alone.
        const QIcon icon = OVUIUtilities::iconImageWithName(iconName.isEmpty() && button == m_closeButton
                                                                ? QStringLiteral("closeIcon")
                                                                : iconName);
        if (!icon.isNull())
            button->setIcon(OVTemplateImage::tinted(icon, tint));
    }
}
