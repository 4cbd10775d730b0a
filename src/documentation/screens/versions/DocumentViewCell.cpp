/*
 * Shows a document in a table row by hosting the document list's content view, which is built by
 * the first setDocument() call and only given a new configuration by later ones.
 */
#include "documentation/screens/versions/DocumentViewCell.h"

#include "documentation/screens/list/OVDocumentContentListView.h"
#include "model/Document.h"

#include <QHBoxLayout>
#include <QLabel>

DocumentViewCell::DocumentViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("DocumentViewCell"));
}

void DocumentViewCell::setDocument(Document *document, const QIcon &icon)
{
    m_document = document;
    OVDocumentListConfiguration configuration;
    configuration.document = document;
    configuration.icon = icon;
    // The versions screen neither confirms nor offers the grid's menu from this row.
    configuration.isDocumentDownloadViewController = true;
    // m_content is a QPointer, so it also reads null if the view was destroyed, and the next call
    // then builds another.
    if (m_content) {
        m_content->setConfiguration(configuration);
    } else {
        m_content = configuration.makeContentView();
        m_content->setParent(contentView());
        // The base cell's own image and labels would otherwise share the row with the content
        // view.
        for (QWidget *base : std::initializer_list<QWidget *>{imageView(), textLabel(), detailTextLabel()})
            base->hide();
        contentLayout()->insertWidget(0, m_content, 1);
    }
    updateCell();
}

OVManagedObject *DocumentViewCell::cellEntityObject() const { return m_document; }
