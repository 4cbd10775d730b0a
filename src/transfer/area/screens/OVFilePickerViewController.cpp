#include "transfer/area/screens/OVFilePickerViewController.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/files/OVSafePath.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "webforms/bridge/OVTransferFilePicker.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Item data: the entry's path relative to the root; whether it is a folder.
constexpr int kFilePickerPathRole = Qt::UserRole + 1;
constexpr int kFilePickerFolderRole = Qt::UserRole + 2;

} // namespace

OVFilePickerViewController::OVFilePickerViewController(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(OVLocalizedString(QStringLiteral("Choose a file")));
    setObjectName(QStringLiteral("OVFilePickerViewController"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    layout->addWidget(m_title);
    m_list = new QListWidget(this);
    // Rows tall enough for a finger.
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { min-height: 44px; }"));
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    m_choose = buttons->addButton(OVLocalizedString(QStringLiteral("Choose")), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(OVLocalizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(m_choose, &QPushButton::clicked, this, [this] { choose(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { activate(item); });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        m_choose->setEnabled(item && !item->data(kFilePickerFolderRole).toBool());
    });
    resize(420, 480);
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("colorSchemaChanged"),
                                                       [this](const OVNotification &) { applyTheme(); });
    applyTheme();
    reloadEntries();
}

void OVFilePickerViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeLabel(m_title);
    theme->customizeDocumentTableView(m_list);
    theme->customizeButton(m_cancel);
    theme->customizeFullColoredButton(m_choose);
}

QString OVFilePickerViewController::rootPath() const
{
    return OVPathUtilities::applicationDocumentsFolderPath();
}

void OVFilePickerViewController::setCurrentFolderPath(const QString &relativePath)
{
    QString cleaned = QDir::cleanPath(relativePath);
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String("/"))
        cleaned.clear();
    const QString resolved = cleaned.isEmpty() ? QString() : OVSafePath::resolveUnder(rootPath(), cleaned);
    m_currentFolderPath = (!resolved.isEmpty() && QFileInfo(resolved).isDir()) ? cleaned : QString();
    reloadEntries();
}

void OVFilePickerViewController::reloadEntries()
{
    m_list->clear();
    const QString root = rootPath();
    const QString folder = m_currentFolderPath.isEmpty() ? root : QDir(root).filePath(m_currentFolderPath);
    m_title->setText(m_currentFolderPath.isEmpty() ? OVLocalizedString(QStringLiteral("Transfer")) : m_currentFolderPath);
    if (!m_currentFolderPath.isEmpty()) {
        auto *up = new QListWidgetItem(QStringLiteral(".."), m_list);
        const QString parent = QFileInfo(m_currentFolderPath).path();
        up->setData(kFilePickerPathRole, parent == QLatin1String(".") ? QString() : parent);
        up->setData(kFilePickerFolderRole, true);
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                             QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (!OVSafePath::isInside(root, entry.absoluteFilePath()))
            continue;
        const QString relative = m_currentFolderPath.isEmpty() ? entry.fileName() : m_currentFolderPath + QLatin1Char('/') + entry.fileName();
        auto *item = new QListWidgetItem(entry.isDir() ? entry.fileName() + QLatin1Char('/') : entry.fileName(), m_list);
        item->setData(kFilePickerPathRole, relative);
        item->setData(kFilePickerFolderRole, entry.isDir());
    }
    m_choose->setEnabled(false);
}

void OVFilePickerViewController::activate(QListWidgetItem *item)
{
    if (!item)
        return;
    if (item->data(kFilePickerFolderRole).toBool())
        setCurrentFolderPath(item->data(kFilePickerPathRole).toString());
    else
        finish(item->data(kFilePickerPathRole).toString());
}

void OVFilePickerViewController::choose()
{
    QListWidgetItem *item = m_list->currentItem();
    if (item && !item->data(kFilePickerFolderRole).toBool())
        finish(item->data(kFilePickerPathRole).toString());
}

void OVFilePickerViewController::present()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void OVFilePickerViewController::dismissSilently()
{
    m_finished = true;
    selectionHandler = nullptr;
    hide();
    close();
}

void OVFilePickerViewController::reject()
{
    finish(QString());
}

void OVFilePickerViewController::finish(const QString &relativePath)
{
    if (m_finished)
        return;
    m_finished = true;
    auto handler = std::move(selectionHandler);
    selectionHandler = nullptr;
    hide();
    if (handler)
        handler(relativePath);
    close();
}

void OVFilePickerViewController::installForPages()
{
    OVTransferFilePicker::install(
        [](QWidget *parent, const QString &relativeFolder, std::function<void(const QString &)> chosen) -> QObject * {
            auto *picker = new OVFilePickerViewController(parent);
            picker->setWindowFlag(Qt::Window);
            picker->setCurrentFolderPath(relativeFolder);
            picker->selectionHandler = std::move(chosen);
            picker->present();
            return picker;
        },
        [](QObject *picker) {
            if (auto *filePicker = dynamic_cast<OVFilePickerViewController *>(picker))
                filePicker->dismissSilently();
        });
}
