#pragma once

#include "pdfreader/Annotations/PVGenericAnnotationView.h"
#include "pdfreader/Views/PVResizableView.h"

#include <QPointer>
#include <QTextEdit>

// Posted (no object) when in-place typing on a page starts and ends.
inline const QString kPVViewControllerDidEnterEditingModeNotification = QStringLiteral("PVViewControllerDidEnterEditingModeNotification");
inline const QString kPVViewControllerDidExitEditingModeNotification = QStringLiteral("PVViewControllerDidExitEditingModeNotification");

// Free text on a page, typed in place: while showing, the rendered annotation; while editing, a
// plain-text editor over the box in the annotation's font (at the zoomed size; an unknown font
// falls back to the system font at that size), colours and alignment. The first keystroke on a
// text stored in the file replaces it by a copy (the original marked deleted); every keystroke
// sets the copy's contents. Editing ends with endEditing, when the editor loses the focus, when
// the zoom changes and when the page is hidden; each round has a fresh editor. Contents are plain
// text both ways: markup in a file's /Contents is shown as it is written. Main thread only.
class PVFreeTextAnnotationView : public PVHostingAnnotationView, public PVResizableTrackedViewDelegate
{
    Q_OBJECT
public:
    explicit PVFreeTextAnnotationView(QWidget *parent = nullptr);
    ~PVFreeTextAnnotationView() override;

    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_textView != nullptr; }
    void updateTextView();
    void updateTextViewFrame();
    void updateAnnotation();
    void updateResizableView();
    QTextEdit *textView() const { return m_textView; }

    PVResizableView *resizableView() const override { return m_resizableView; }
    void setResizableView(PVResizableView *view) override;

    void setZoomScale(double zoomScale) override;
    void didChangePageFrame(const QRectF &frame) override;
    void didHidePage(quint64 page) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *textViewForEditing();
    void textViewDidChange();
    void textViewDidEndEditing();

    QPointer<QTextEdit> m_textView;
    QPointer<PVResizableView> m_resizableView;
    bool m_ending = false;
    // The round of typing began on an empty box (one just placed): ended empty, the box goes.
    bool m_startedEmpty = false;
    bool m_updatingText = false;
};
