/*
 * Checks what the list cell of an eReport shows by filling an EReportViewCell through setEReport
 * and then reading its labels, their opacity and, from grabbed images, the painted pixels. Besides
 * the record's fields, two things steer the cell: whether the record's archive lies on disk, and
 * the shared preference eformCellFileInfo, which names the file information to show. The tests
 * therefore change a file, the state or the preference first and call setEReport again with the
 * same record before they read the labels.
 */
#include "EFormsRecordFixture.h"

#include "eforms/screens/EReportViewCell.h"
#include "preferences/OVPreferences.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"

#include <QImage>
#include <QLabel>

class EReportViewCellTest : public EFormsRecordFixture
{
protected:
    static void setFileInfos(const QStringList &names)
    {
        QVariantList list;
        for (const QString &name : names)
            list.append(name);
        OVPreferences::sharedInstance()->setObject(list, QStringLiteral("eformCellFileInfo"));
    }
    // The largest colour distance from the cell's background inside a view: how strongly it is painted.
    static int contrastOf(EReportViewCell &cell, QWidget *view)
    {
        // Pending layout and paint events have to run first, or the grab could show the cell
        // before its views are in place.
        TestWait::processEventsFor(30);
        const QImage image = cell.grab().toImage();
        // The pixel near the corner stands for the background, which holds only as long as the
        // cell paints nothing there.
        const QColor background = image.pixelColor(2, 2);
        const QRect area(view->mapTo(&cell, QPoint(0, 0)), view->size());
        int best = 0;
        // The image bounds keep pixelColor inside the image when the view reaches past the cell's
        // right or lower edge.
        for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The distance is the sum over the three channels, from 0 to 765: black on white
                // gives 765, and at half opacity about 382. The largest value counts, since text
                // covers few of a label's pixels and an average would mostly measure background.
                best = qMax(best, qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) + qAbs(c.blue() - background.blue()));
            }
        }
        return best;
    }
};

TEST_F(EReportViewCellTest, ACellForAFormNotOnTheDeviceIsDimmedAndTakesNoTouches)
{
    setFileInfos({QStringLiteral("submittedDate"), QStringLiteral("fileSize")});
    EReport *report = newReport(EReport::stateSaved());
    report->setDisplayName(QStringLiteral("Cabin Defect Report"));
    report->setUserRemark(QStringLiteral("Row 12 lamp"));
    report->setSubmittedDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC));
    report->setFileSize(QVariant(qint64(2048)));

    EReportViewCell cell;
    cell.resize(420, 64);
    cell.show();
    // The record has a stored size but no archive on disk, so it counts as not downloaded. The
    // size is still shown as text.
    cell.setEReport(report);
    EXPECT_FALSE(cell.isSelectable());
    EXPECT_TRUE(cell.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(EReportViewCell::alphaOf(cell.iconImage()), 0.5);
    EXPECT_DOUBLE_EQ(EReportViewCell::alphaOf(cell.displayNameLabel()), 0.5);
    EXPECT_EQ(cell.displayNameLabel()->text(), QStringLiteral("Cabin Defect Report"));
    EXPECT_EQ(cell.userRemarkLabel()->text(), QStringLiteral("Row 12 lamp"));
    // The word before the date follows the state: Saved here, Trashed further down, and Updated
    // for a template.
    EXPECT_EQ(cell.submittedDateLabel()->text(), QStringLiteral("Saved: 2024-03-05 14:07"));
    EXPECT_EQ(cell.fileSizeLabel()->text().left(6), QStringLiteral("size: "));
    EXPECT_TRUE(cell.fileSizeLabel()->isVisible());
    EXPECT_FALSE(cell.serverPathLabel()->isVisible()) << "not asked for: as laid out";
    // The painted strength is measured besides alphaOf, to show that the opacity reaches the
    // pixels.
    const int dimmed = contrastOf(cell, cell.displayNameLabel());
    if (qEnvironmentVariableIsSet("EFORMS_CELL_PNG_DIR"))
        cell.grab().save(qEnvironmentVariable("EFORMS_CELL_PNG_DIR") + QStringLiteral("/cell-dimmed.png"));

    // Once downloaded, the next setEReport makes it selectable and paints the labels fully.
    writeFile(report->zipFilePath(), QByteArray(3000, 'z'));
    cell.setEReport(report);
    EXPECT_TRUE(cell.isSelectable());
    EXPECT_FALSE(cell.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(EReportViewCell::alphaOf(cell.displayNameLabel()), 1.0);
    EXPECT_DOUBLE_EQ(EReportViewCell::alphaOf(cell.iconImage()), 1.0);
    const int full = contrastOf(cell, cell.displayNameLabel());
    // The margin of 40 keeps small differences in rendering from passing as a change of opacity.
    EXPECT_GT(full, dimmed + 40) << "full " << full << " dimmed " << dimmed;

    // A downloaded form in the trash: full labels, half icon.
    report->setState(EReport::stateTrashed());
    cell.setEReport(report);
    EXPECT_DOUBLE_EQ(EReportViewCell::alphaOf(cell.displayNameLabel()), 1.0);
    EXPECT_DOUBLE_EQ(EReportViewCell::alphaOf(cell.iconImage()), 0.5);
    EXPECT_EQ(cell.submittedDateLabel()->text(), QStringLiteral("Trashed: 2024-03-05 14:07"));
}

TEST_F(EReportViewCellTest, FileInformationFollowsThePreference)
{
    EReport *report = newReport(EReport::stateDefinition());
    report->setServerPath(QStringLiteral("forms/cabin.zip"));
    EReportViewCell cell;
    cell.resize(420, 64);
    cell.show();

    // The second name belongs to no label and has to be passed over without disturbing the first.
    setFileInfos({QStringLiteral("serverPath"), QStringLiteral("unknown")});
    cell.setEReport(report);
    EXPECT_EQ(cell.serverPathLabel()->text(), QStringLiteral("file: forms/cabin.zip"));
    EXPECT_TRUE(cell.serverPathLabel()->isVisible());
    EXPECT_FALSE(cell.fileSizeLabel()->isVisible());

    // A template without a date shows an empty date label.
    setFileInfos({QStringLiteral("submittedDate")});
    cell.setEReport(report);
    EXPECT_TRUE(cell.submittedDateLabel()->text().isEmpty());
    EXPECT_TRUE(cell.getSubmittedDate().isNull());
    report->setSubmittedDate(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    cell.setEReport(report);
    EXPECT_EQ(cell.submittedDateLabel()->text(), QStringLiteral("Updated: 2024-01-01 00:00"));
    report->setState(QStringLiteral("9 odd"));
    // The date text is asked for without another setEReport, so it has to follow the record's
    // present state and not what the label was last filled with.
    EXPECT_EQ(cell.getSubmittedDate(), QString(QLatin1String("")));
}

TEST_F(EReportViewCellTest, PaintsInBothThemes)
{
    setFileInfos({QStringLiteral("submittedDate"), QStringLiteral("serverPath"), QStringLiteral("fileSize")});
    EReport *report = newReport(EReport::stateSent());
    report->setDisplayName(QStringLiteral("Fuel Uplift"));
    report->setUserRemark(QStringLiteral("Second uplift at LHR"));
    report->setServerPath(QStringLiteral("fuel.zip"));
    report->setSubmittedDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC));
    // With the archive on disk the labels are painted fully; a dimmed cell would lower the
    // contrasts measured below.
    writeFile(report->zipFilePath(), QByteArray(5000, 'z'));
    report->setFileSize(QVariant(qint64(5000)));
    for (int theme = 0; theme < 2; ++theme) {
        // Each round makes a new cell, so nothing set up under the previous theme is carried over.
        EReportViewCell cell;
        cell.resize(460, 64);
        cell.show();
        cell.setEReport(report);
        TestWait::processEventsFor(50);
        const QImage image = cell.grab().toImage();
        // EFORMS_CELL_PNG_DIR=<folder> keeps the grabs for a look.
        if (qEnvironmentVariableIsSet("EFORMS_CELL_PNG_DIR"))
            image.save(qEnvironmentVariable("EFORMS_CELL_PNG_DIR") + QStringLiteral("/cell-theme-%1.png").arg(theme));
        // Contrast is taken from the cell's own background, so the same limits serve light text on
        // dark and dark text on light. The date may be fainter than the name and has the lower
        // limit.
        EXPECT_GT(contrastOf(cell, cell.displayNameLabel()), 150) << "theme " << theme;
        EXPECT_GT(contrastOf(cell, cell.submittedDateLabel()), 60) << "theme " << theme;
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
}

TEST_F(EReportViewCellTest, TheIconLeadsTheRowAndTheNewBadgeFollowsTheTexts)
{
    EReport *report = newReport(EReport::stateDefinition());
    report->setDisplayName(QStringLiteral("Cabin Defect Report"));
    EReportViewCell cell;
    cell.resize(420, 64);
    cell.show();
    cell.setEReport(report);
    // The badge is shown by hand because a hidden widget normally takes no place in a layout and
    // its position would mean nothing.
    cell.badgeNewIcon()->show();
    TestWait::processEventsFor(30);
    // Positions are mapped to the cell, since x values of views in different parents cannot be
    // compared directly.
    const auto xOf = [&](QWidget *view) { return view->mapTo(&cell, QPoint(0, 0)).x(); };
    // The added 1 lets the two touch: an icon ending at 40 passes with a label starting at 40,
    // while an overlap of one pixel fails.
    EXPECT_LT(xOf(cell.iconImage()) + cell.iconImage()->width(), xOf(cell.displayNameLabel()) + 1);
    EXPECT_GE(xOf(cell.badgeNewIcon()), xOf(cell.displayNameLabel()) + cell.displayNameLabel()->width());
    EXPECT_GT(xOf(cell.badgeNewIcon()), cell.width() / 2) << "the texts take the row's width between the two";
    EXPECT_FALSE(cell.textLabel()->isVisible());
    EXPECT_FALSE(cell.detailTextLabel()->isVisible());
}
