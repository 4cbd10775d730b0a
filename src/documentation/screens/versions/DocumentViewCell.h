#pragma once

#include "ui/OVTableViewCell.h"

#include <QPointer>

class Document;
class OVDocumentContentListView;

// The document's own row at the top of its versions screen: the same content as the document
// list row (icon, name, newest version's text and revision, timestamps, ring, marks, stripe),
// with the confirm button hidden as the screen asks. Main thread.
class DocumentViewCell : public OVTableViewCell
{
    Q_OBJECT
public:
    explicit DocumentViewCell(const QString &reuseIdentifier = QStringLiteral("DocumentViewCell"), QWidget *parent = nullptr);

    Document *document() const { return m_document; }
    void setDocument(Document *document, const QIcon &icon);
    OVManagedObject *cellEntityObject() const override;
    OVDocumentContentListView *contentListView() const { return m_content; }

private:
    Document *m_document = nullptr;
    QPointer<OVDocumentContentListView> m_content;
};
