#pragma once

#include "briefings/OVBriefingScreenProtocols.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "pdfreader/Controller/PVViewController.h"

#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectID.h"
#include "platform/store/OVStoredObjectRef.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class Briefing;
class BriefingSection;
class ArincMappingGroup;
class QInputDialog;
class QListWidget;

// The contents of a briefing screen: the briefing's sections in the definition's order. A tap
// writes the section's file into the briefing's temporary folder and shows it in the details
// pane: a section the mapping shows on the web ("Web") as the briefing page screen, any other as
// its PDF in the app's own reader. The pages reach it through the contents protocol.
// Main thread only.
class OVBriefingSectionsViewController : public QWidget, public OVBriefingContentsViewControllerProtocol
{
    Q_OBJECT
public:
    explicit OVBriefingSectionsViewController(Briefing *briefing, QWidget *parent = nullptr);

    // The shown briefing as the store holds it now; null once it is gone.
    Briefing *briefing() const;
    QListWidget *tableView() const { return m_tableView; }
    void setSplitViewController(OVBriefingSplitViewController *split) { m_split = split; }

    // Shows the section (at the anchor when one is named); false, the crew told why, when its file
    // cannot be written.
    bool openSection(BriefingSection *section, const QString &anchorName = QString());
    OVBriefingWebFormViewController *pageScreen() const { return m_page; }
    // The app's PDF reader showing the last non-web section, while it is shown.
    PVViewController *readerScreen() const { return m_reader; }

    // Half a second later: the section whose mapping section has the name, opened at the anchor.
    void activateSection(const QString &sectionName, const QString &anchorName) override;
    // The definition's update rebuilt the sections: the list shows the new ones and keeps the
    // chosen section by its document.
    void didRecreatedSections() override;

    void reloadData();

    // The mapping's groups stand as titles above their sections; a tap on a title folds its
    // sections in or out.
    int rowOfSection(const BriefingSection *section) const;
    bool isGroupCollapsed(const ArincMappingGroup *group) const;
    void setGroupCollapsed(ArincMappingGroup *group, bool collapsed);

    // The crew's note on a section (a row's secondary click offers it), kept with the section's
    // first document and written into the package with the notes of the pages.
    static QString noteOfSection(const BriefingSection *section);
    bool setNoteOfSection(BriefingSection *section, const QString &note);
    QInputDialog *editNoteOfSection(BriefingSection *section);

private:
    struct Row
    {
        // Unset for a group's title; looked up again on each use: a rebuild of the sections
        // frees the old ones.
        OVStoredObjectRef<BriefingSection> section;
        ArincMappingGroup *group = nullptr; // a key only: never followed
    };
    void customizeAppearance();
    // After a change of the store: rebuilds the sections when the shown ones were deleted.
    void followSectionChanges(const OVContextSaveInfo &info);

    OVStoredObjectRef<Briefing> m_briefing;
    QListWidget *m_tableView = nullptr;
    QPointer<OVBriefingSplitViewController> m_split;
    QPointer<OVBriefingWebFormViewController> m_page;
    QPointer<PVViewController> m_reader;
    QList<Row> m_rows;
    QSet<ArincMappingGroup *> m_collapsedGroups;
    // The flight folder document of the section opened last (its sections' documents are rebuilt
    // with them): what a rebuild of the sections keeps open.
    std::optional<OVManagedObjectID> m_chosenDocument;
    bool m_rebuilding = false;
};
