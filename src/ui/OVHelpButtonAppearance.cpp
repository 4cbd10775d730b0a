/*
 * Turns the help button preference and the current theme into the look of a given button.
 * customizeHelpButtonWithHelpButton() asks the other methods for the mode, text, icon and colours,
 * and applies them in one go. The button does not follow later changes, so it has to be customized
 * again after the preference or the theme changes.
 */
#include "ui/OVHelpButtonAppearance.h"

#include "preferences/OVPreferences.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"

#include <QAbstractButton>
#include <QCoreApplication>

bool OVHelpButtonAppearance::displayAsIcon() const
{
    const QVariant value = OVPreferences::sharedInstance()->helpButtonAppearance().value(QStringLiteral("displayAsIcon"));
    // Only a real boolean counts: a missing entry, the number 0 or the text "false" all give the
    // icon.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

QString OVHelpButtonAppearance::helpText() const
{
    const QVariant value = OVPreferences::sharedInstance()->helpButtonAppearance().value(QStringLiteral("helpText"));
    // An empty string is still a string and is used as it is; the translated "Help" stands in only
    // when the entry is missing or of another type.
    return value.typeId() == QMetaType::QString ? value.toString() : QCoreApplication::translate("Localizable", "Help");
}

QIcon OVHelpButtonAppearance::helpIcon() const { return OVKitIcons::iconImageWithName(QStringLiteral("helpIcon")); }

QColor OVHelpButtonAppearance::tintColor() const
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // An invalid colour means there is no theme.
    return theme ? theme->colorForName(QStringLiteral("helpButtonColor")) : QColor();
}

QColor OVHelpButtonAppearance::backgroundColor() const
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QStringLiteral("helpButtonBackgroundColor")) : QColor();
}

// Can be called again on the same button: each branch clears the text, icon or style sheet that
// the other one sets.
void OVHelpButtonAppearance::customizeHelpButtonWithHelpButton(QAbstractButton *button) const
{
    if (!button)
        return;
    const QColor tint = tintColor();
    if (displayAsIcon()) {
        button->setText(QString());
        button->setIcon(OVTemplateImage::tinted(helpIcon(), tint));
        button->setStyleSheet(QString());
        button->setProperty("ovFilled", false);
    } else {
        button->setIcon(QIcon());
        button->setText(helpText());
        // HexArgb writes the alpha first, as in "#80ff0000" for a half-transparent red, so a
        // translucent theme colour keeps its transparency in the style sheet.
        const QColor background = backgroundColor();
        // A filled button with medium corners and insets of 10 (top, bottom) and 12 (sides).
        button->setStyleSheet(QStringLiteral("QAbstractButton { background-color: %1; color: %2; border: none;"
                                             " border-radius: 8px; padding: 10px 12px 10px 12px; }")
                                  .arg(background.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
        button->setProperty("ovFilled", true);
        button->setProperty("ovBackgroundColor", background);
    }
    button->setProperty("ovTintColor", tint);
    QPalette palette = button->palette();
    // Without a valid tint the button keeps the palette colours it had.
    if (tint.isValid()) {
        palette.setColor(QPalette::ButtonText, tint);
        palette.setColor(QPalette::Highlight, tint);
    }
    button->setPalette(palette);
}
