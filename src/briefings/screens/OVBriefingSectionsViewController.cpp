/*
 * Lists a briefing's sections under bold group titles and opens the one that is tapped. reloadData
 * fills the list widget and m_rows in step, so entry n of m_rows describes row n of the widget;
 * clicks, the context menu and folding rely on that. openSection writes the section's file and
 * shows a web page screen or the PDF reader in the split's details pane. Store changes reach
 * followSectionChanges, which calls didRecreatedSections to regenerate missing sections, reload
 * the list and reopen the chosen one. Sections are kept as store references because a rebuild
 * deletes the objects while rows still refer to them.
 */
#include "briefings/screens/OVBriefingSectionsViewController.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSection.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <algorithm>
#include <QUrl>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QListWidget>
#include <QVBoxLayout>

// A null briefing is accepted: no store signals are connected and the list stays empty. The first
// fill comes last, once the list widget and the observers exist.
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
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // An unset reference marks a group title, and the tap flips that group's folding. A reference
    // that is set but yields nothing belonged to a deleted section, so the list is refreshed
    // instead of opening it.
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_tableView->row(item);
        if (row < 0 || row >= m_rows.size())
            return;
        if (BriefingSection *section = m_rows.at(row).section.get())
            openSection(section);
        else if (m_rows.at(row).section.isSet())
            didRecreatedSections(); // the section went with a rebuild not heard of yet
        else if (!m_rows.at(row).section.isSet())
            setGroupCollapsed(m_rows.at(row).group, !m_collapsedGroups.contains(m_rows.at(row).group));
    });
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QListWidgetItem *item = m_tableView->itemAt(position);
        // A point below the last row gives no item, so the row becomes -1 and no menu opens. Group
        // titles carry no section and are turned away by the same check.
        const int row = item ? m_tableView->row(item) : -1;
        BriefingSection *section = row >= 0 && row < m_rows.size() ? m_rows.at(row).section.get() : nullptr;
        if (!section)
            return;
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<OVBriefingSectionsViewController> self = this;
        // popup returns at once, so the sections can be rebuilt while the menu is open. The action
        // holds a reference and looks the section up when it is chosen; if it is gone, nothing
        // happens.
        const OVStoredObjectRef<BriefingSection> chosen(section);
        menu->addAction(OVLocalizedString("Note…"), this, [self, chosen] {
            if (BriefingSection *live = chosen.get(); self && live)
                self->editNoteOfSection(live);
        });
        menu->popup(m_tableView->viewport()->mapToGlobal(position));
    });
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                [this](const OVNotification &) { customizeAppearance(); });
    // A definition update deletes every section (its briefings rebuild theirs): the synchronisation
    // saves it into the main context, a save of that context itself comes here too.
    if (OVManagedObjectContext *context = briefing ? briefing->managedObjectContext() : nullptr) {
        connect(context, &OVManagedObjectContext::objectsDidChange, this, &OVBriefingSectionsViewController::followSectionChanges);
        connect(context, &OVManagedObjectContext::didSave, this, &OVBriefingSectionsViewController::followSectionChanges);
    }
    reloadData();
}

void OVBriefingSectionsViewController::followSectionChanges(const OVContextSaveInfo &info)
{
    if (!info.touchesEntityNamed(BriefingSection::entityName()))
        return;
    // Two signs count as a rebuild: a listed section no longer resolves, or the briefing has no
    // sections while the list still has rows. If three sections are listed and one merely has a
    // changed attribute, neither holds and the list is left alone.
    const bool shownGone = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.section.isSet() && !row.section.get(); });
    Briefing *briefing = m_briefing.get();
    if (shownGone || (briefing && briefing->sections().isEmpty() && !m_rows.isEmpty()))
        didRecreatedSections();
}

// Generates sections only when the briefing has none; if they were already rebuilt elsewhere, just
// the list is reloaded. The section to reopen is then recognised by the object ID of its first
// document's ArincDocument, because the section objects themselves are new.
void OVBriefingSectionsViewController::didRecreatedSections()
{
    // Saving the rebuilt sections is a change of the store that comes back here.
    if (m_rebuilding)
        return;
    // The flag falls back to false on each way out, early returns included, so the next store
    // change is handled again.
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    Briefing *briefing = m_briefing.get();
    if (briefing && briefing->sections().isEmpty()) {
        // Built again from the definition's new mapping, as opening the briefing builds them.
        if (!briefing->briefingDefinition())
            BriefingOperations::assignBriefingDefinitionFromID(briefing);
        if (briefing->briefingDefinition())
            BriefingOperations::generateSectionsWithBriefingDefinition(briefing, briefing->briefingDefinition());
        // A failed save is only logged: the method goes on to list the sections the briefing holds
        // in memory.
        if (OVManagedObjectContext *context = briefing->managedObjectContext(); context && context->hasChanges()) {
            OVError error;
            if (!context->save(&error))
                OVLog::error(QStringLiteral("The rebuilt sections could not be saved: ") + error.description());
        }
    }
    reloadData();
    // With no remembered document there is nothing to look for, and the details pane keeps what it
    // shows.
    if (!briefing || !m_chosenDocument)
        return;
    for (const Row &row : std::as_const(m_rows)) {
        BriefingSection *section = row.section.get();
        const QList<BriefingDocument *> documents = section ? section->documents() : QList<BriefingDocument *>();
        if (!documents.isEmpty() && documents.first()->arincDocument() && documents.first()->arincDocument()->objectID() == *m_chosenDocument) {
            openSection(section);
            return;
        }
    }
    // The chosen section is gone with the old mapping: nothing stale stays open.
    m_chosenDocument.reset();
    if (m_split)
        m_split->showDetailsViewController(new QWidget);
}

Briefing *OVBriefingSectionsViewController::briefing() const
{
    return m_briefing.get();
}

// The widget and m_rows are cleared together before the briefing is looked up, so a briefing that
// is gone leaves both empty. Clearing also drops the current row, which openSection sets again.
void OVBriefingSectionsViewController::reloadData()
{
    m_tableView->clear();
    m_rows.clear();
    Briefing *briefing = m_briefing.get();
    if (!briefing)
        return;
    // The sections under the titles of the mapping's groups, in the definition's order.
    ArincMappingGroup *current = nullptr;
    bool first = true;
    for (BriefingSection *section : briefing->sections()) {
        ArincMappingGroup *group = section->mappingSection() ? section->mappingSection()->group() : nullptr;
        // A title is added wherever the group differs from that of the section before. Sections
        // with the groups A, A, B, A therefore give the titles A, B and A again; a section without
        // a group gets no title.
        if (group && (first || group != current)) {
            auto *title = new QListWidgetItem(group->name(), m_tableView);
            // Enabled but not selectable: a click still arrives to fold the group, yet the title
            // cannot be selected like a section.
            title->setFlags(Qt::ItemIsEnabled);
            QFont font = title->font();
            font.setBold(true);
            title->setFont(font);
            title->setSizeHint(QSize(0, 36));
            // The entry with an empty reference keeps m_rows aligned with the title item just
            // added to the widget.
            m_rows.append(Row{{}, group});
        }
        first = false;
        current = group;
        auto *item = new QListWidgetItem(section->mappingSection() ? section->mappingSection()->name() : QString(), m_tableView);
        item->setSizeHint(QSize(0, 44));
        // Folding outlasts a reload as long as the section leads to the same group object, since
        // the set is keyed by the group's pointer.
        item->setHidden(group && m_collapsedGroups.contains(group));
        m_rows.append(Row{OVStoredObjectRef<BriefingSection>(section), group});
    }
    customizeAppearance();
}

// Matches by object ID, so the row is found without resolving its reference. A null section, or
// one that is not listed, gives -1.
int OVBriefingSectionsViewController::rowOfSection(const BriefingSection *section) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (section && m_rows.at(row).section.objectID() == section->objectID())
            return row;
    }
    return -1;
}

bool OVBriefingSectionsViewController::isGroupCollapsed(const ArincMappingGroup *group) const
{
    // The cast only makes the key fit the set's type; the group is neither changed nor followed.
    return m_collapsedGroups.contains(const_cast<ArincMappingGroup *>(group));
}

// Rows are hidden rather than removed, so widget rows and m_rows keep matching. Section rows of
// the group are covered even when it appears under several titles, while the titles stay visible
// so that it can be unfolded again.
void OVBriefingSectionsViewController::setGroupCollapsed(ArincMappingGroup *group, bool collapsed)
{
    if (!group)
        return;
    if (collapsed)
        m_collapsedGroups.insert(group);
    else
        m_collapsedGroups.remove(group);
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).section.isSet() && m_rows.at(row).group == group)
            m_tableView->item(row)->setHidden(collapsed);
    }
}

// Returns false in two cases: the section is null or has no document to hold the note, which is
// not announced, or the save failed, which raises an alert.
bool OVBriefingSectionsViewController::setNoteOfSection(BriefingSection *section, const QString &note)
{
    // A section's note is kept with its first document, as the page's notes are.
    const QList<BriefingDocument *> documents = section ? section->documents() : QList<BriefingDocument *>();
    if (documents.isEmpty())
        return false;
    BriefingDocument *document = documents.first();
    OVManagedObjectContext *context = document->managedObjectContext();
    BriefingDocumentFavorite *favorite = document->documentFavorite();
    // The favorite is made on the first note and reused later. An empty text is stored like
    // another one and does not remove it.
    if (!favorite) {
        favorite = BriefingDocumentFavorite::insertNewObjectInContext(context);
        document->setDocumentFavorite(favorite);
    }
    favorite->setNote(note);
    OVError error;
    if (context && context->hasChanges() && !context->save(&error)) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error.title());
        return false;
    }
    return true;
}

// A null section, a section without documents and a document without a favorite all read as an
// empty note, so the dialog can start from the result directly.
QString OVBriefingSectionsViewController::noteOfSection(const BriefingSection *section)
{
    const QList<BriefingDocument *> documents = section ? section->documents() : QList<BriefingDocument *>();
    const BriefingDocumentFavorite *favorite = documents.isEmpty() ? nullptr : documents.first()->documentFavorite();
    return favorite ? favorite->note() : QString();
}

// The section must not be null, as it is read without a check.
QInputDialog *OVBriefingSectionsViewController::editNoteOfSection(BriefingSection *section)
{
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("sectionNoteDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(OVLocalizedString("Note"));
    dialog->setLabelText(section->mappingSection() ? section->mappingSection()->name() : QString());
    dialog->setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog->setTextValue(noteOfSection(section));
    dialog->setOkButtonText(OVLocalizedString("Save"));
    QPointer<OVBriefingSectionsViewController> self = this;
    OVManagedObjectContext *context = section->managedObjectContext();
    // The dialog can stay open across a rebuild of the sections, so the ID is kept instead of the
    // pointer. On Save the section is looked up again, and the text is dropped if it is not found.
    const OVManagedObjectID id = section->objectID();
    connect(dialog, &QInputDialog::textValueSelected, this, [self, context, id](const QString &text) {
        auto *chosen = context ? dynamic_cast<BriefingSection *>(context->existingObjectWithID(id)) : nullptr;
        if (self && chosen)
            self->setNoteOfSection(chosen, text);
    });
    // open does not wait for the answer, which arrives through the signal above. The returned
    // pointer is valid only until the dialog closes, as it deletes itself then.
    dialog->open();
    return dialog;
}

// Selects the row, remembers the document, writes the file and then picks the viewer. The document
// is remembered before the file is written, so a section whose file fails is still the one a later
// rebuild tries to reopen. A null section or a briefing that is gone gives false without an alert.
bool OVBriefingSectionsViewController::openSection(BriefingSection *section, const QString &anchorName)
{
    OV_ASSERT_MAIN_THREAD();
    Briefing *briefing = m_briefing.get();
    if (!section || !briefing)
        return false;
    const int row = rowOfSection(section);
    if (row >= 0)
        m_tableView->setCurrentRow(row);
    if (const QList<BriefingDocument *> documents = section->documents(); !documents.isEmpty() && documents.first()->arincDocument())
        m_chosenDocument = documents.first()->arincDocument()->objectID();
    // Web sections pass through here too: a file that cannot be made stops them before a page
    // screen is built.
    const QString file = BriefingSectionOperations::createFileInWorkingFolder(section, BriefingPackage::temporaryFolderPath(briefing));
    if (file.isEmpty()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("The section could not be prepared."));
        return false;
    }
    ArincMappingSection *mapping = section->mappingSection();
    // "Web" and "web" both match. A section without a mapping, or with another viewer value, goes
    // on to the PDF reader.
    if (mapping && mapping->ovViewer().compare(QLatin1String("Web"), Qt::CaseInsensitive) == 0) {
        // One page screen serves every web section; a new section is shown in the same one.
        if (m_page && m_split && m_split->detailsViewController() == m_page) {
            if (!anchorName.isEmpty())
                m_page->setAnchorToJumpImmediately(anchorName);
            m_page->setBriefingDetail(section);
            return true;
        }
        // The section and the split are set before the screen enters the pane, because its
        // viewDidLoad takes both from there to wire the bridge and the bar.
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
    // The shared pointer takes over the document and is passed on to the reader. With the page
    // screen forgotten just before, the next web section builds a new one.
    std::shared_ptr<PVDocument> document(PVDocument::documentWithURL(QUrl::fromLocalFile(file)));
    if (!document || !document->isValid()) {
        // The label replaces the details, so the previous section does not stay visible under the
        // newly selected row. The file name stands in when there is no mapping to name the
        // section.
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

// The name is resolved after the delay, against the sections the briefing has by then. The first
// section whose mapping has exactly that name is opened; without a match nothing happens.
void OVBriefingSectionsViewController::activateSection(const QString &sectionName, const QString &anchorName)
{
    QPointer<OVBriefingSectionsViewController> self = this;
    OVDispatch::after(500, [self, sectionName, anchorName] {
        Briefing *briefing = self ? self->m_briefing.get() : nullptr;
        if (!briefing)
            return;
        for (BriefingSection *section : briefing->sections()) {
            if (section->mappingSection() && section->mappingSection()->name() == sectionName) {
                // The group is unfolded first, so the row that openSection selects is visible.
                self->setGroupCollapsed(section->mappingSection()->group(), false);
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
