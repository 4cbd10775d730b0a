#pragma once

#include "viewers/HTMLZip/OVXMLTOCManager.h"
#include "viewers/screens/OVLocalPageViewController.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

// The HTML-zip viewer: the document's table of contents on the left, the chosen page on the
// right, read from the folder the archive is expanded into and from nothing else. It opens on the
// document's index page (else the first page of its contents, else the first HTML file in name
// order); a contents entry with a page shows that page, a heading only opens and closes. Follows
// the colour scheme while it lives. Main thread only, but for prepare().
class OVXMLDocumentSplitViewController : public QWidget
{
    Q_OBJECT
public:
    // What the viewer shows of an expanded document.
    struct Contents
    {
        QString folder;
        QString title;
        QString firstPage;
        QList<OVTOCNode> nodes;
    };
    // Expands the archive into the folder when it is not yet and reads its contents; nothing when
    // the archive cannot be read or holds no page. Any thread (the progress is called there).
    static std::optional<Contents> prepare(const QString &zipPath, const QString &expandFolderPath,
                                           const std::function<void(qint64, qint64)> &progress = {});
    // The viewer of the archive, expanded here and now (a caller with a large archive prepares it
    // on a worker and makes the viewer from the contents); null when it cannot be shown.
    static OVXMLDocumentSplitViewController *xmlDocumentSplitViewControllerWithHTMLZipFilePath(const QString &zipPath,
                                                                                             const QString &expandFolderPath);

    explicit OVXMLDocumentSplitViewController(const Contents &contents, QWidget *parent = nullptr);
    ~OVXMLDocumentSplitViewController() override;

    QString folder() const { return m_contents.folder; }
    QTreeWidget *contentsTree() const { return m_tree; }
    OVLocalPageViewController *pageViewController() const { return m_page; }
    // Shows a page of the document (a path inside its folder, or relative to it).
    void showPage(const QString &page);
    // Marks the page's entry as the current one of the contents, if it has one.
    void markPageInContents(const QString &path);

private:
    void addNodes(QTreeWidgetItem *parent, const QList<OVTOCNode> &nodes);
    void applyThemeColors();

    Contents m_contents;
    QSplitter *m_splitter = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPointer<OVLocalPageViewController> m_page;
};
