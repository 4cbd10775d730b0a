// A real manual in the reader, driven as the crew drives it: each entry of its outline tapped on
// the outline screen and each link of its contents pages clicked on the page lands on the page
// that qpdf reads from the file itself (outline destinations, link actions and the named
// destinations they go through).
#include "pdf/PVDocument.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVContainerViewController.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"

#include "ReaderScreenFixture.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString kManual = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Page and target are 0-based, and -1 means not resolved. The rectangle is in PDF page units, as
// the file gives it.
struct ManualLink
{
    qint64 page = -1;
    QRectF rect;
    qint64 target = -1;
};

// One node of the outline tree with its children in order; a target of -1 means that no page was
// found for it.
struct ManualOutlineEntry
{
    QString title;
    qint64 target = -1;
    QList<ManualOutlineEntry> kids;
};

// What qpdf reads from the file: the outline and the go-to links with their 0-based pages.
struct ManualMap
{
    QList<ManualOutlineEntry> outline;
    QList<ManualLink> links;
};

// qpdf marks text strings in its object data with "u:", so "u:Intro" becomes "Intro". Text without
// the mark is returned unchanged.
QString manualText(const QJsonValue &value)
{
    const QString text = value.toString();
    return text.startsWith(QLatin1String("u:")) ? text.mid(2) : text;
}

// Builds the expected results without the app's PDF code. It first maps page objects to page
// numbers, then reads the named destinations, and last the outline and links, which depend on
// these tables.
ManualMap manualMapFromQpdf(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), QStringLiteral("--json-key=pages"),
                                        QStringLiteral("--json-key=outlines"), path});
    EXPECT_TRUE(qpdf.waitForFinished(120000));
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    // The "qpdf" array holds a header first and the file's objects second, keyed like "obj:12 0
    // R". If qpdf printed no usable JSON, this is an empty object and the tests' minimum counts
    // fail.
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // Follows one reference and passes direct values through, so callers needn't know which form
    // the file uses. "12 0 R" is looked up as "obj:12 0 R".
    const auto object = [&](const QJsonValue &value) -> QJsonValue {
        // A reference ("12 0 R") stands for the object's value.
        if (value.isString() && value.toString().endsWith(QLatin1String(" R")))
            return objects.value(QStringLiteral("obj:") + value.toString()).toObject().value(QStringLiteral("value"));
        return value;
    };
    // Destinations name a page by its object, so this turns the page list round: if the first page
    // is "7 0 R", that key gives 0.
    QHash<QString, qint64> pageOfObject;
    const QJsonArray pages = json.value(QStringLiteral("pages")).toArray();
    for (qsizetype i = 0; i < pages.size(); ++i)
        pageOfObject.insert(pages.at(i).toObject().value(QStringLiteral("object")).toString(), i);
    // A destination is either an array or a dictionary holding the array under /D, and each may be
    // a reference. The array's first element is the page's reference; anything that leads to no
    // known page gives -1.
    const auto pageOfDestination = [&](const QJsonValue &destination) {
        QJsonValue value = object(destination);
        if (value.isObject())
            value = object(value.toObject().value(QStringLiteral("/D")));
        return pageOfObject.value(value.toArray().at(0).toString(), -1);
    };

    // The named destinations of the catalog's name tree.
    QHash<QString, qint64> named;
    // A name tree keeps subtrees in /Kids and its entries in /Names. It is a std::function because
    // the lambda calls itself.
    std::function<void(const QJsonObject &)> walkNames = [&](const QJsonObject &node) {
        for (const QJsonValue &kid : node.value(QStringLiteral("/Kids")).toArray())
            walkNames(object(kid).toObject());
        const QJsonArray names = node.value(QStringLiteral("/Names")).toArray();
        // /Names alternates name and destination, so the step is two: items 0 and 1 make the first
        // pair. The bound leaves out a last name that has no partner.
        for (qsizetype i = 0; i + 1 < names.size(); i += 2)
            named.insert(manualText(names.at(i)), pageOfDestination(names.at(i + 1)));
    };
    // The trailer has a key of its own in qpdf's objects, without the "obj:" prefix.
    const QJsonObject trailer = objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")).toObject();
    const QJsonObject catalog = object(trailer.value(QStringLiteral("/Root"))).toObject();
    // Each level may be direct or a reference. A file without named destinations yields an empty
    // object here, and the table stays empty.
    walkNames(object(object(catalog.value(QStringLiteral("/Names"))).toObject().value(QStringLiteral("/Dests"))).toObject());

    ManualMap map;
    // Walks qpdf's own summary of the outline, whose keys are plain words and not PDF names with a
    // slash. Children are built first and stored within their parent's entry.
    std::function<QList<ManualOutlineEntry>(const QJsonArray &)> walkOutline = [&](const QJsonArray &items) {
        QList<ManualOutlineEntry> entries;
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            entries.append({manualText(item.value(QStringLiteral("title"))), pageOfDestination(item.value(QStringLiteral("dest"))),
                            walkOutline(item.value(QStringLiteral("kids")).toArray())});
        }
        return entries;
    };
    map.outline = walkOutline(json.value(QStringLiteral("outlines")).toArray());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QJsonObject page = object(pages.at(i).toObject().value(QStringLiteral("object"))).toObject();
        for (const QJsonValue &reference : object(page.value(QStringLiteral("/Annots"))).toArray()) {
            const QJsonObject annotation = object(reference).toObject();
            const QJsonObject action = object(annotation.value(QStringLiteral("/A"))).toObject();
            // Other annotations and links with other actions, such as web addresses, are left out:
            // they have no target page to compare.
            if (annotation.value(QStringLiteral("/Subtype")).toString() != QLatin1String("/Link")
                || action.value(QStringLiteral("/S")).toString() != QLatin1String("/GoTo"))
                continue;
            const QJsonValue destination = action.value(QStringLiteral("/D"));
            const QJsonArray box = annotation.value(QStringLiteral("/Rect")).toArray();
            // /Rect gives two opposite corners in any order. Normalizing makes width and height
            // positive: [300 500 100 480] becomes x 100, y 480, 200 wide and 20 high, which
            // linkViewAt() can compare.
            const QRectF rect = QRectF(QPointF(box.at(0).toDouble(), box.at(1).toDouble()), QPointF(box.at(2).toDouble(), box.at(3).toDouble())).normalized();
            // A string is a named destination and goes through the table; any other form holds the
            // page itself. An unknown name gives -1.
            map.links.append({i, rect, destination.isString() ? named.value(manualText(destination), -1) : pageOfDestination(destination)});
        }
    }
    return map;
}

// Sends press and release directly, so both are handled before the call goes on; the events they
// queued run at the end. A null widget fails the test and nothing is sent.
void manualClick(QWidget *widget, QPointF at)
{
    ASSERT_NE(widget, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

class ReaderManualLinksTest : public ReaderScreenFixture
{
protected:
    void SetUp() override
    {
        ReaderScreenFixture::SetUp();
        // Skipping here ends SetUp before qpdf runs or a reader is made, and the test body does
        // not run.
        if (!QFile::exists(kManual))
            GTEST_SKIP() << "scripts/setup.sh installs libtasn1-doc";
        map = manualMapFromQpdf(kManual);
        // Upright, one page at a time.
        navigation = std::make_unique<OVNavigationController>(new QWidget);
        navigation->resize(768, 1024);
        navigation->show();
        reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(kManual))));
        navigation->pushViewController(reader, false);
        ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }, 30000));
    }

    // The outline screen, opened by a click on the reader's outline button.
    PVOutlineViewController *openOutline()
    {
        QWidget *button = nullptr;
        EXPECT_TRUE(TestWait::until([&] {
            button = navigation->widgetForBarButtonItem(reader->bars()->outlineButtonItem());
            return button && button->isVisible();
        }));
        // EXPECT_TRUE above records a failure but carries on, and ASSERT can't be used in a
        // function that returns a value, so the missing button is handled here.
        if (!button)
            return nullptr;
        manualClick(button, button->rect().center());
        PVPopoverController *popover = reader->popoverController();
        auto *container = popover ? popover->findChild<PVContainerViewController *>() : nullptr;
        // The outline has to be the container's current screen. If the popover, the container or
        // the outline is missing, the result is null and the caller's assert stops the test.
        auto *outline = container ? qobject_cast<PVOutlineViewController *>(container->visibleViewController()) : nullptr;
        EXPECT_NE(outline, nullptr);
        if (outline) {
            // The rows are read only once the table has finished loading.
            EXPECT_TRUE(TestWait::until([&] { return outline->controllerState() == PVStatefulTableViewController::Finished; }, 30000));
        }
        return outline;
    }
    // Searches the rows the table holds now, so an entry in a closed section gives -1. If titles
    // repeat, the first row wins.
    int rowOf(PVOutlineViewController *outline, const QString &title) const
    {
        for (qsizetype row = 0; row < outline->rows().size(); ++row)
            if (outline->rows().at(row)->title() == title)
                return int(row);
        return -1;
    }
    // The link view on the page that shows the link qpdf read at that rectangle.
    PVLinkAnnotationBaseView *linkViewAt(const ManualLink &link) const
    {
        // Null while the page has no view yet; the caller polls until the link appears.
        PVPageView *page = reader->pageViewForPage(quint64(link.page));
        if (!page)
            return nullptr;
        for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews()) {
            const QRectF box = view->annotation() ? view->annotation()->boundingBox() : QRectF();
            // Both rectangles are in page units, and a difference below 1 on each value allows for
            // rounding. The view also has to be visible, as it is about to be clicked.
            if (view->isVisible() && std::abs(box.left() - link.rect.left()) < 1 && std::abs(box.top() - link.rect.top()) < 1
                && std::abs(box.width() - link.rect.width()) < 1 && std::abs(box.height() - link.rect.height()) < 1)
                return view;
        }
        return nullptr;
    }

    ManualMap map;
    PVViewController *reader = nullptr;
};

TEST_F(ReaderManualLinksTest, EveryOutlineEntryTappedOnTheOutlineScreenOpensItsPage)
{
    // Without a minimum, an empty outline would let the loop below pass with nothing tapped.
    ASSERT_GE(map.outline.size(), 5);
    // Each top entry, and the entries of the first section that has some, opened by its triangle.
    QList<std::pair<ManualOutlineEntry, QString>> taps;
    // An empty section name marks a top entry, which needs nothing opened before it.
    for (const ManualOutlineEntry &entry : map.outline)
        taps.append({entry, QString()});
    for (const ManualOutlineEntry &entry : map.outline) {
        if (entry.kids.isEmpty())
            continue;
        for (const ManualOutlineEntry &kid : entry.kids)
            taps.append({kid, entry.title});
        break;
    }
    // Shows that a section with children was found, so opening by the triangle is really tested.
    ASSERT_GT(taps.size(), map.outline.size());
    for (const auto &tap : taps) {
        // Named references, not a structured binding: the waits below capture them.
        const ManualOutlineEntry &entry = tap.first;
        const QString &section = tap.second;
        SCOPED_TRACE(entry.title.toStdString());
        ASSERT_GE(entry.target, 0);
        // Start away from the entry's page so that only the tap can bring the reader there.
        reader->setPage(entry.target == 0 ? 1 : 0, false);
        PVOutlineViewController *outline = openOutline();
        ASSERT_NE(outline, nullptr);
        QListWidget *table = outline->tableView();
        // The triangle is clicked only when the entry is not listed, so a section that is already
        // open is left alone.
        if (!section.isEmpty() && rowOf(outline, entry.title) < 0) {
            const int parent = rowOf(outline, section);
            ASSERT_GE(parent, 0);
            const QRect cell = table->visualItemRect(table->item(parent));
            // The triangle moves right with the row's depth: at level 0 the click lands 22 from
            // the cell's left edge, and each further level adds one indent multiplier.
            manualClick(table->viewport(), QPointF(cell.left() + 22 + outline->outlineIndentMultiplier() * double(outline->rows().at(parent)->level()),
                                                   cell.center().y()));
        }
        // Looked up again because opening a section adds rows, which moves the ones below it.
        const int row = rowOf(outline, entry.title);
        ASSERT_GE(row, 0);
        // The row's rectangle is relative to the visible part of the table, so the row is scrolled
        // into view before its centre is clicked.
        table->scrollToItem(table->item(row));
        manualClick(table->viewport(), table->visualItemRect(table->item(row)).center());
        EXPECT_TRUE(TestWait::until([&] { return !reader->popoverController() || !reader->popoverController()->isPopoverVisible(); }));
        EXPECT_TRUE(TestWait::until([&] { return reader->page() == quint64(entry.target); }, 10000))
            << "on page " << reader->page() << ", qpdf says " << entry.target;
        // Clears a popover that stayed open after a failed wait, so the next entry starts without
        // one.
        PVBarButtonItem::dismissPopoverAnimated(false);
    }
}

TEST_F(ReaderManualLinksTest, EveryLinkOfTheContentsClickedOnThePageOpensTheNamedDestinationsPage)
{
    // The contents pages and the pages with cross references; the index's links are the same kind.
    QList<ManualLink> links;
    // Pages are 0-based, so this keeps the links of the first ten pages.
    for (const ManualLink &link : std::as_const(map.links))
        if (link.page < 10)
            links.append(link);
    ASSERT_GE(links.size(), 20);
    for (const ManualLink &link : std::as_const(links)) {
        SCOPED_TRACE(QStringLiteral("page %1 link at %2, %3").arg(link.page).arg(link.rect.x()).arg(link.rect.y()).toStdString());
        ASSERT_GE(link.target, 0);
        // If a link led to its own page, the last wait would succeed without any click.
        ASSERT_NE(link.target, link.page);
        reader->setPage(quint64(link.page), false);
        PVLinkAnnotationBaseView *view = nullptr;
        // The view is looked up on every try because the page's links appear some time after the
        // page change. It also needs a width, so that its centre is a point on the link.
        ASSERT_TRUE(TestWait::until([&] { return (view = linkViewAt(link)) && view->width() > 0; }, 30000));
        PVScrollView *scroll = reader->pageViewForPage(quint64(link.page))->scrollView();
        manualClick(scroll->viewport(), scroll->viewport()->mapFromGlobal(view->mapToGlobal(QRectF(view->rect()).center())));
        EXPECT_TRUE(TestWait::until([&] { return reader->page() == quint64(link.target); }, 10000))
            << "on page " << reader->page() << ", qpdf says " << link.target;
    }
}

} // namespace
