/*
 * One form that creates, renames or deletes a folder, depending on its action type. The widgets
 * are built at once, but texts, colours and the bar button wait for the first show, when the
 * action type and the folder manager are read. The execute button and the Return key both lead to
 * executeAction, which works on the manager's active folder and then dismisses the form. A
 * reserved name is refused with an alert where it would become an entry of the root folder.
 */
#include "transfer/area/screens/OVTransferFolderActionViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVAlertAction.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

OVTransferFolderActionViewController::OVTransferFolderActionViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OVTransferFolderActionViewController"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    // The content follows the width of the scroll area, so the fields stretch with the sheet and
    // only the height scrolls when it is short.
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scrollView);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("folderActionContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    m_folderNamePromptLabel = new QLabel(content);
    m_folderNamePromptLabel->setObjectName(QStringLiteral("folderNamePromptLabel"));
    m_folderNameTextField = new QLineEdit(content);
    m_folderNameTextField->setObjectName(QStringLiteral("folderNameTextField"));
    m_folderNameTextField->setMinimumHeight(44);
    m_folderPathPromptLabel = new QLabel(content);
    m_folderPathPromptLabel->setObjectName(QStringLiteral("folderPathPromptLabel"));
    m_folderPathTextView = new QPlainTextEdit(content);
    m_folderPathTextView->setObjectName(QStringLiteral("folderPathTextView"));
    // The path is for reading only; the new name comes from the field above alone.
    m_folderPathTextView->setReadOnly(true);
    m_folderPathTextView->setMaximumHeight(80);
    m_executeButton = new QPushButton(content);
    m_executeButton->setObjectName(QStringLiteral("executeButton"));
    m_executeButton->setMinimumHeight(44);
    layout->addWidget(m_folderNamePromptLabel);
    layout->addWidget(m_folderNameTextField);
    layout->addWidget(m_folderPathPromptLabel);
    layout->addWidget(m_folderPathTextView);
    layout->addWidget(m_executeButton);
    layout->addStretch(1);
    m_scrollView->setWidget(content);
    connect(m_executeButton, &QPushButton::clicked, this, &OVTransferFolderActionViewController::executeAction);
    connect(m_folderNameTextField, &QLineEdit::returnPressed, this, [this] {
        executeAction();
        m_folderNameTextField->clearFocus();
    });
    m_cancelButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon")), OVLocalizedString("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QAction::triggered, this, &OVTransferFolderActionViewController::cancelAction);
    // The form brings its own close button: the sheet shows no Done button of its own.
    setProperty("ovSheetHasCloseControl", false);
}

OVTransferFolderActionViewController::~OVTransferFolderActionViewController()
{
    // Drops every observation of this form at once; the colour observer holds this and must not be
    // called after it is gone.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

QString OVTransferFolderActionViewController::reservedNameAlertTitle()
{
    // The text spells the name out while executeAction compares with peerStoreFolderName(), so the
    // two have to change together.
    return OVLocalizedString("Folder name 'peerStore' is already reserved. Please use another name.");
}

void OVTransferFolderActionViewController::loadViewIfNeeded()
{
    // Runs its body once, on the first show. An action type or folder manager set later doesn't
    // reach the texts, so both must be in place before that.
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    configureView();
    // Comes after configureView, because the look of the name field depends on whether it was left
    // enabled there.
    updateColorScheme();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColorScheme(); });
    OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_cancelButton});
}

void OVTransferFolderActionViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadViewIfNeeded();
    // Asked after loading, which decides whether the field can be edited: for a delete it is
    // disabled and takes no focus.
    if (m_folderNameTextField->isEnabled())
        m_folderNameTextField->setFocus();
}

void OVTransferFolderActionViewController::configureView()
{
    // Without a manager or an active folder the name and the path stay empty.
    const OVFolderTransferPtr active = m_folderManager ? m_folderManager->activeFolder() : nullptr;
    const QString activeName = active ? active->folderName() : QString();
    QString buttonText;
    switch (m_actionType) {
    case Rename:
        m_title = OVLocalizedString("Rename Folder");
        buttonText = OVLocalizedString("Rename");
        // Rename starts from the present name, so a small correction needs no retyping.
        m_folderNameTextField->setEnabled(true);
        m_folderNameTextField->setText(activeName);
        break;
    case Delete:
        m_title = OVLocalizedString("Delete Folder");
        buttonText = OVLocalizedString("Delete");
        // Delete shows the name for confirmation only, and executeAction can rely on it being the
        // folder's own.
        m_folderNameTextField->setEnabled(false);
        m_folderNameTextField->setText(activeName);
        break;
    // Create lands here, as does any value the other cases don't name.
    default:
        m_title = OVLocalizedString("Create Folder");
        buttonText = OVLocalizedString("Create");
        m_folderNameTextField->setEnabled(true);
        m_folderNameTextField->clear();
        break;
    }
    setWindowTitle(m_title);
    OVNavigationItem::navigationItemOf(this)->setTitle(m_title);
    m_executeButton->setText(buttonText);
    m_executeButton->setEnabled(true);
    m_folderNamePromptLabel->setText(OVLocalizedString("Folder Name:"));
    m_folderPathPromptLabel->setText(OVLocalizedString("Folder Path:"));
    // For a create this is the folder that will hold the new one; for a rename or a delete it is
    // the folder itself.
    m_folderPathTextView->setPlainText(active ? active->relativeFolderPath() : QString());
}

// Tells whether the typed name would stand directly in the root, the folder without a parent. With
// A in the root and B in A: creating while the root is active gives true, while A is active false;
// renaming A gives true, renaming B false.
bool OVTransferFolderActionViewController::namesRootEntry() const
{
    const OVFolderTransferPtr active = m_folderManager ? m_folderManager->activeFolder() : nullptr;
    if (!active)
        return false;
    if (m_actionType == Create)
        return !active->parentFolderNode();
    const OVFolderTransferPtr parent = active->parentFolderNode();
    // The root itself has no parent, so renaming it gives false.
    return parent && !parent->parentFolderNode();
}

void OVTransferFolderActionViewController::showReservedNameAlert()
{
    OVUIUtilities::showAlertWithTitle(reservedNameAlertTitle(), QString(),
                                      QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("OK"), OVAlertAction::Style::Default)});
}

void OVTransferFolderActionViewController::executeAction()
{
    // Disabled before any work, so a second click can't run the action again while the form is
    // closing.
    m_executeButton->setEnabled(false);
    const QString name = m_folderNameTextField->text();
    const bool reserved = name == OVFolderManager::peerStoreFolderName();
    if (m_folderManager) {
        switch (m_actionType) {
        case Delete:
            // Here the name is the active folder's own, and a folder that bears the reserved one
            // is kept.
            if (!reserved)
                m_folderManager->deleteActiveFolder();
            break;
        case Rename:
            // An empty name changes nothing: the manager isn't called and no alert appears.
            if (name.isEmpty())
                break;
            // Both conditions count: the reserved name is allowed deeper in the tree.
            if (reserved && namesRootEntry()) {
                showReservedNameAlert();
                break;
            }
            m_folderManager->renameActiveFolderIn(name);
            break;
        case Create:
            if (name.isEmpty())
                break;
            if (reserved && namesRootEntry()) {
                showReservedNameAlert();
                break;
            }
            m_folderManager->createFolderInActiveFolderWithName(name);
            break;
        default:
            break;
        }
    }
    // Reached on every path, also after a refused or empty name, so the form closes whatever came
    // of the action.
    cancelAction();
}

void OVTransferFolderActionViewController::cancelAction()
{
    // Serves the close button and the end of executeAction alike; it leaves the folders untouched.
    OVUIUtilities::dismiss(this);
}

void OVTransferFolderActionViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    // The scroll area's content is a widget of its own and is coloured separately from the form.
    theme->customizeView(m_scrollView->widget());
    theme->customizeLabel(m_folderNamePromptLabel);
    theme->customizeLabel(m_folderPathPromptLabel);
    theme->customizeTextView(m_folderPathTextView);
    // A disabled field gets the plain look, so that it doesn't seem open to typing.
    if (m_folderNameTextField->isEnabled())
        theme->customizeEditableTextField(m_folderNameTextField);
    else
        theme->customizeTextField(m_folderNameTextField);
    theme->customizeFullColoredButton(m_executeButton);
    theme->customizeBarButtonItem(m_cancelButton);
}
