/*
 * Lets the user edit a remark and hands the result to a completion handler. The remark is kept in
 * m_remarkText: configureView copies it into the field, and saving copies the field back before
 * the handler runs. Both buttons end in the same dismissal, and a colour scheme notification
 * restyles the widgets.
 */
#include "eforms/screens/OVEFormEditViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVKitIcons.h"
#include "ui/OVThemeManager.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

OVEFormEditViewController::OVEFormEditViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVEFormEditViewController"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")));
    m_closeButton->setAutoRaise(true);
    connect(m_closeButton, &QToolButton::clicked, this, &OVEFormEditViewController::closeAction);
    bar->addWidget(m_closeButton);
    layout->addLayout(bar);
    m_userRemarkPromptLabel = new QLabel(this);
    m_userRemearkTextField = new QLineEdit(this);
    m_userRemearkTextField->setObjectName(QStringLiteral("userRemearkTextField"));
    m_saveButton = new QPushButton(this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, &OVEFormEditViewController::saveAction);
    layout->addWidget(m_userRemarkPromptLabel);
    layout->addWidget(m_userRemearkTextField);
    layout->addWidget(m_saveButton);
    layout->addStretch(1);
    resize(420, 220);
    // Both calls need the widgets created above. They are virtual, but during construction the
    // versions of this class run; an override in a subclass takes effect from later calls.
    configureView();
    updateColorScheme();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColorScheme(); });
}

void OVEFormEditViewController::setRemarkText(const QString &text)
{
    m_remarkText = text;
    configureView();
}

// Writes the stored remark over the field, so calling it while the user is typing discards the
// unsaved text.
void OVEFormEditViewController::configureView()
{
    m_userRemarkPromptLabel->setText(OVLocalizedString("Remark"));
    m_userRemearkTextField->setText(m_remarkText);
    m_saveButton->setText(OVLocalizedString("Save"));
}

void OVEFormEditViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeLabel(m_userRemarkPromptLabel);
    theme->customizeEditableTextField(m_userRemearkTextField);
    theme->customizeFullColoredButton(m_saveButton);
}

void OVEFormEditViewController::saveAction()
{
    m_remarkText = m_userRemearkTextField->text();
    // The handler is optional, and calling an empty std::function would throw. It runs before the
    // editor closes and must not delete the editor, because dismiss still uses it.
    if (m_completionHandler)
        m_completionHandler(m_remarkText);
    dismiss();
}

// Leaves m_remarkText as it was before the typing.
void OVEFormEditViewController::closeAction() { dismiss(); }

// Inside a dialog the whole dialog has to close, as closing this widget alone would leave an empty
// sheet. Anywhere else the widget closes itself.
void OVEFormEditViewController::dismiss()
{
    if (auto *sheet = qobject_cast<QDialog *>(window()))
        sheet->close();
    else
        close();
}
