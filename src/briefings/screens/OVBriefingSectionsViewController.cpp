#include "briefings/screens/OVBriefingSectionsViewController.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincMappingSection.h"
#include "pdf/PVDocument.h"
#include "pdf/ui/Controller/PVViewController.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QFileInfo>
#include <QUrl>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

OVBriefingSectionsViewController::OVBriefingSectionsViewController(Briefing *briefing, QWidget *parent)
    : QWidget(parent), m_briefing(briefing)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVBriefingSectionsViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    layout->addWidget(m_tableView);
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_tableView->row(item);
        const QList<BriefingSection *> sections = m_briefing ? m_briefing->sections() : QList<BriefingSection *>();
        if (row >= 0 && row < sections.size())
            openSection(sections.at(row));
    });
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, QStringLiteral("colorSchemaChanged"),
                                                                [this](const OVNotification &) { customizeAppearance(); });
    reloadData();
}

void OVBriefingSectionsViewController::reloadData()
{
    m_tableView->clear();
    if (!m_briefing)
        return;
    for (BriefingSection *section : m_briefing->sections()) {
        auto *item = new QListWidgetItem(section->mappingSection() ? section->mappingSection()->name() : QString(), m_tableView);
        item->setSizeHint(QSize(0, 44));
    }
    customizeAppearance();
}

bool OVBriefingSectionsViewController::openSection(BriefingSection *section, const QString &anchorName)
{
    OV_ASSERT_MAIN_THREAD();
    if (!section || !m_briefing)
        return false;
    const int row = m_briefing->sections().indexOf(section);
    if (row >= 0)
        m_tableView->setCurrentRow(row);
    const QString file = BriefingSectionOperations::createFileInWorkingFolder(section, BriefingPackage::temporaryFolderPath(m_briefing));
    if (file.isEmpty()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("The section could not be prepared."));
        return false;
    }
    ArincMappingSection *mapping = section->mappingSection();
    if (mapping && mapping->ovViewer().compare(QLatin1String("Web"), Qt::CaseInsensitive) == 0) {
        // One page screen serves every web section; a new section is shown in the same one.
        if (m_page && m_split && m_split->detailsViewController() == m_page) {
            if (!anchorName.isEmpty())
                m_page->setAnchorToJumpImmediately(anchorName);
            m_page->setBriefingDetail(section);
            return true;
        }
        auto *page = new OVBriefingWebFormViewController;
        page->setBriefingDetail(section);
        if (!anchorName.isEmpty())
            page->setAnchorToJumpImmediately(anchorName);
        page->setSplitViewControllerDelegate(m_split);
        m_page = page;
        if (m_split)
            m_split->showDetailsViewController(page);
        return true;
    }
    // The PDF of the section (documents and pictures joined) shows in the app's own reader.
    m_page = nullptr;
    std::shared_ptr<PVDocument> document(PVDocument::documentWithURL(QUrl::fromLocalFile(file)));
    if (!document || !document->isValid()) {
        auto *note = new QLabel(OVLocalizedString("%1 cannot be shown.").arg(mapping ? mapping->name() : QFileInfo(file).fileName()));
        note->setObjectName(QStringLiteral("sectionCannotBeShownLabel"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        if (m_split)
            m_split->showDetailsViewController(note);
        return false;
    }
    auto *reader = new PVViewController(document);
    reader->setObjectName(QStringLiteral("sectionReader"));
    reader->setWindowTitle(mapping ? mapping->name() : QString());
    // The briefing screen's Back leaves the briefing; the reader has no Close of its own here.
    reader->setLeftBarButtonItems({});
    m_reader = reader;
    // The reader in a stack of its own: its bar (shown and hidden with its controls) is the
    // details pane's, never the tab's.
    auto *stack = new OVNavigationController(reader);
    stack->setObjectName(QStringLiteral("sectionReaderNavigationController"));
    if (m_split)
        m_split->showDetailsViewController(stack);
    return true;
}

void OVBriefingSectionsViewController::activateSection(const QString &sectionName, const QString &anchorName)
{
    QPointer<OVBriefingSectionsViewController> self = this;
    OVDispatch::after(500, [self, sectionName, anchorName] {
        if (!self || !self->m_briefing)
            return;
        for (BriefingSection *section : self->m_briefing->sections()) {
            if (section->mappingSection() && section->mappingSection()->name() == sectionName) {
                self->openSection(section, anchorName);
                return;
            }
        }
    });
}

void OVBriefingSectionsViewController::customizeAppearance()
{
    BriefingListViewController::customizeListAppearance(m_tableView);
}
