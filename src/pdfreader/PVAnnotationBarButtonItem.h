#pragma once

#include "pdfreader/PVBarButtonItem.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"

#include <QPointer>

// The reader's "Annotations" button: shows the annotation bar over the reader (made on first use,
// or the one already showing) and hides it on the next tap. Offered while the pages (not the grid)
// show a document that lets marks be made and can keep them: saved beside the file (modes 1 and
// 3) or in it, when the file takes them. A file whose parser has not read it yet counts as taking
// them until a check on a worker says otherwise; the reader then asks again. Main thread.
class PVAnnotationBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    explicit PVAnnotationBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);

    QIcon image() const override;
    QString actionName() const override;
    bool isAvailable() const override { return isAvailableAndBlock(false); }
    // The same, waiting for the file's check instead of taking it on trust.
    bool isAvailableBlocking() const { return isAvailableAndBlock(true); }
    bool isAvailableAndBlock(bool wait) const;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;

    PVAnnotationToolbar *annotationToolbar();
    void setAnnotationToolbar(PVAnnotationToolbar *toolbar) { m_annotationToolbar = toolbar; }

private:
    QPointer<PVAnnotationToolbar> m_annotationToolbar;
    // A check of the file already runs on a worker.
    mutable bool m_checkRunning = false;
};
