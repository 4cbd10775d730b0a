/*
 * Opens an HTML zip in two steps: prepare() expands the archive and gathers folder, title,
 * contents and first page, and the constructor builds the tree and the page screen from them. A
 * click in the tree hands the entry's stored path to showPage(), which puts a new page screen in
 * the right half. That screen reports the pages it moves to, and markPageInContents() moves the
 * tree's selection to match by comparing absolute paths. The page screen is made anew for each
 * page, so its stretch and its signal are set up each time.
 */
#include "viewers/screens/OVXMLDocumentSplitViewController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "viewers/HTMLZip/OVHTMLZipManager.h"
#include "viewers/screens/OVLocalPageViewController.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int xmlDocumentPageRole = Qt::UserRole + 1;
constexpr int xmlDocumentContentsWidth = 300;

// Depth first in reading order, a node's own file before those of its children: a heading without
// a file whose first child has "a.html" gives "a.html".
QString xmlDocumentFirstFile(const QList<OVTOCNode> &nodes)
{
    for (const OVTOCNode &node : nodes) {
        if (!node.nodeFile.isEmpty())
            return node.nodeFile;
        if (const QString inner = xmlDocumentFirstFile(node.children); !inner.isEmpty())
            return inner;
    }
    return QString();
}

} // namespace

// Works on local objects and makes no widget, so a worker thread can run it.
std::optional<OVXMLDocumentSplitViewController::Contents>
OVXMLDocumentSplitViewController::prepare(const QString &zipPath, const QString &expandFolderPath, const std::function<void(qint64, qint64)> &progress)
{
    OVHTMLZipManager manager(zipPath, expandFolderPath);
    manager.setExpandProgressHandler(progress);
    if (!manager.prepareHTMLZipSynchronously())
        return std::nullopt;
    Contents contents;
    contents.folder = manager.expandFolderPath();
    contents.title = manager.displayName().isEmpty() ? QFileInfo(zipPath).fileName() : manager.displayName();
    OVXMLTOCManager toc(manager.tocPath(), manager.htmlFileMap());
    // Contents that do not parse are no failure: the nodes stay empty, the tree is hidden, and the
    // first page is found from the index or by the file search.
    if (toc.parseOVTOCData(manager.tocXML()))
        contents.nodes = toc.nodes();
    const QDir folder(contents.folder);
    QStringList candidates;
    // The map is asked with the lower-cased name; a name it does not hold is used as it stands.
    if (!manager.indexFile().isEmpty())
        candidates << manager.htmlFileMap().value(manager.indexFile().toLower(), manager.indexFile()).toString();
    candidates << xmlDocumentFirstFile(contents.nodes);
    for (const QString &candidate : std::as_const(candidates)) {
        // The first candidate that exists on disk wins, so an index naming a missing file gives
        // way to the contents.
        if (!candidate.isEmpty() && QFileInfo(folder.filePath(candidate)).isFile()) {
            contents.firstPage = folder.filePath(candidate);
            break;
        }
    }
    if (contents.firstPage.isEmpty()) {
        QStringList pages;
        QDirIterator it(contents.folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (OVHTMLZipManager::isHTMLFileName(file))
                pages << file;
        }
        // QDirIterator promises no order, so the sort makes the choice the same each time. With no
        // pages, value(0) is empty and the document is refused below.
        std::sort(pages.begin(), pages.end());
        contents.firstPage = pages.value(0);
    }
    if (contents.firstPage.isEmpty()) {
        OVLog::info(QStringLiteral("HTML zip: %1 holds no page").arg(QFileInfo(zipPath).fileName()));
        return std::nullopt;
    }
    return contents;
}

OVXMLDocumentSplitViewController *OVXMLDocumentSplitViewController::xmlDocumentSplitViewControllerWithHTMLZipFilePath(const QString &zipPath,
                                                                                                                    const QString &expandFolderPath)
{
    const std::optional<Contents> contents = prepare(zipPath, expandFolderPath);
    return contents ? new OVXMLDocumentSplitViewController(*contents) : nullptr;
}

// m_contents is filled before the body runs because addNodes() and showPage() resolve their paths
// against its folder.
OVXMLDocumentSplitViewController::OVXMLDocumentSplitViewController(const Contents &contents, QWidget *parent)
    : QWidget(parent), m_contents(contents)
{
    setObjectName(QStringLiteral("xmlDocumentSplitView"));
    setWindowTitle(contents.title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_tree = new QTreeWidget(m_splitter);
    m_tree->setObjectName(QStringLiteral("xmlDocumentContents"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(200);
    m_tree->setUniformRowHeights(true);
    addNodes(nullptr, contents.nodes);
    m_tree->expandToDepth(0);
    // Rows tall enough to tap.
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { min-height: 44px; }"));
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QString page = item->data(0, xmlDocumentPageRole).toString();
        if (page.isEmpty())
            item->setExpanded(!item->isExpanded());
        else
            showPage(page);
    });
    // A document without contents shows its page over the whole width.
    m_tree->setVisible(m_tree->topLevelItemCount() > 0);
    showPage(contents.firstPage);
    // Comes after showPage() because a size goes only to a widget already in the splitter. The
    // tree has no stretch factor, so a wider window gives its extra width to the page.
    m_splitter->setSizes({xmlDocumentContentsWidth, 10000});
    applyThemeColors();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { applyThemeColors(); });
}

OVXMLDocumentSplitViewController::~OVXMLDocumentSplitViewController()
{
    // The observer holds a bare pointer to this screen, so it has to be withdrawn before the
    // screen goes.
    OVNotificationCenter::defaultCenter()->removeObserver(this, OVThemeManager::colorSchemaChangedNotification());
}

void OVXMLDocumentSplitViewController::addNodes(QTreeWidgetItem *parent, const QList<OVTOCNode> &nodes)
{
    for (const OVTOCNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        // An entry with a blank title shows its file name, so that its row is not empty.
        item->setText(0, node.title.trimmed().isEmpty() ? node.nodeFile : node.title.trimmed());
        item->setToolTip(0, item->text(0));
        // Headings get no path, which is how the click handler tells them from pages.
        if (!node.nodeFile.isEmpty())
            item->setData(0, xmlDocumentPageRole, QDir(m_contents.folder).filePath(node.nodeFile));
        addNodes(item, node.children);
    }
}

void OVXMLDocumentSplitViewController::showPage(const QString &page)
{
    // filePath() returns an absolute path unchanged, so the tree's full paths and relative names
    // both work here.
    const QString path = QDir(m_contents.folder).filePath(page);
    if (m_page && m_page->pagePath() == path)
        return;
    // The page screen reads only the document's folder and refuses a page outside it.
    auto *shown = new OVLocalPageViewController(m_contents.folder, path, m_contents.title);
    if (m_page) {
        // The new screen takes over the place and size of the old one. The splitter gives up the
        // replaced widget, so it must be deleted here, and deleteLater() lets calls still running
        // in it return first.
        m_splitter->replaceWidget(m_splitter->indexOf(m_page), shown);
        m_page->deleteLater();
    } else {
        m_splitter->addWidget(shown);
    }
    // The stretch factor lives in the widget's own size policy, so a new page screen has to be
    // given it again. Index 1 is the page, index 0 the tree.
    m_splitter->setStretchFactor(1, 1);
    m_page = shown;
    // A link of the page that leads to another page of the document moves the contents with it.
    connect(shown, &OVLocalPageViewController::pageShown, this, &OVXMLDocumentSplitViewController::markPageInContents);
    markPageInContents(path);
}

void OVXMLDocumentSplitViewController::markPageInContents(const QString &path)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (QFileInfo((*it)->data(0, xmlDocumentPageRole).toString()).absoluteFilePath() == shown) {
            // Setting the current item does not emit itemClicked, so this does not lead back into
            // showPage(). The first entry wins when several name the same page; with no match the
            // old selection stays.
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

void OVXMLDocumentSplitViewController::applyThemeColors()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeFolderTableView(m_tree);
}
