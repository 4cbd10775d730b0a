#pragma once

#include "ui/OVSortModeFilterViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class OVDocumentViewControllerConfigurator;
class OVDocumentsSortController;
class OVSegmentedControl;

// The sort and filter sheet of the document screens: section 0 ("Sort documents by") the
// configured sort columns, a second tap on the chosen one flipping its direction, reported to the
// sort observer; section 1 ("Filter documents by") the view modes the module offers, the chosen
// one stored in the module's last-view-mode key; under the table "List" or "Symbol", stored as
// "List" or "Grid" in "documentationViewColumn". The screens follow those keys; the sheet applies
// nothing itself and stays open after each choice. A view-mode row stands for the mode at its
// position, so modes with equal titles stay apart. Made for one showing. Main thread.
class OVDocumentGridFilterViewController : public OVSortModeFilterViewController
{
    Q_OBJECT
public:
    OVDocumentGridFilterViewController(OVDocumentsSortController *sortController,
                                       std::shared_ptr<OVDocumentViewControllerConfigurator> configurator,
                                       QWidget *parent = nullptr);
    ~OVDocumentGridFilterViewController() override;

    const std::shared_ptr<OVDocumentViewControllerConfigurator> &documentViewControllerConfigurator() const { return m_configurator; }
    // The modes of section 1's rows, in row order.
    QList<quint64> filterViewModes() const { return m_filterViewModes; }
    OVSegmentedControl *segmentedControl() const { return m_segmentedControl; }

    void loadFilterViewModes() override;
    void layoutTableView() override;
    void updateColorScheme() override;

    void viewModeChanged(int segment);
    // The mode a title names, trying 6, 5, 7, 3, 9, 0, 8, 2, 10, 4, 11 in turn; 1 when none does.
    // Kept for callers that only have a title; the sheet itself goes by row position.
    static quint64 viewModeForTitle(const QString &title);
    void storeLastViewMode(quint64 mode);
    // The symbol, 6 points of space and the title in the 16-point system font, both centred
    // vertically, drawn in black for tinting.
    static QImage segmentImage(const QIcon &symbol, const QString &title);

protected:
    void viewDidLoad() override;
    void chooseViewMode(int row) override;

private:
    void createViewModeSegmentedControl();
    void selectInitialRows();
    qint64 storedLastViewMode() const;

    std::shared_ptr<OVDocumentViewControllerConfigurator> m_configurator;
    QList<quint64> m_filterViewModes;
    QPointer<OVSegmentedControl> m_segmentedControl;
    QString m_sortByTitle;
    QString m_filterByTitle;
};
