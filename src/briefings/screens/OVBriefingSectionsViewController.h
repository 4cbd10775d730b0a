#pragma once

#include "briefings/OVBriefingScreenProtocols.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "pdf/ui/Controller/PVViewController.h"

#include <QPointer>
#include <QWidget>

class Briefing;
class BriefingSection;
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

    Briefing *briefing() const { return m_briefing; }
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
    void didRecreatedSections() override { reloadData(); }

    void reloadData();

private:
    void customizeAppearance();

    Briefing *m_briefing = nullptr;
    QListWidget *m_tableView = nullptr;
    QPointer<OVBriefingSplitViewController> m_split;
    QPointer<OVBriefingWebFormViewController> m_page;
    QPointer<PVViewController> m_reader;
};
