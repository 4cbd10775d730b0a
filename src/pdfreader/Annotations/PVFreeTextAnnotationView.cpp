#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"

#include "pdfreader/Views/PVPointerPassage.h"

#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QTextEdit>

PVFreeTextAnnotationView::PVFreeTextAnnotationView(QWidget *parent) : PVHostingAnnotationView(parent)
{
    // Typing reaches the editor through this view.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

PVFreeTextAnnotationView::~PVFreeTextAnnotationView()
{
    m_ending = true;
    delete m_textView.data();
}

void PVFreeTextAnnotationView::setResizableView(PVResizableView *view)
{
    m_resizableView = view;
    updateResizableView();
}

QTextEdit *PVFreeTextAnnotationView::textViewForEditing()
{
    auto *edit = new QTextEdit(this);
    edit->setAcceptRichText(false);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->viewport()->setAutoFillBackground(false);
    edit->setGeometry(rect());
    // The page's layers let presses through to the scroll view under them; the editor takes its
    // own, so a click into the box places the cursor instead of ending the round.
    new PVPointerPassage(edit);
    return edit;
}

void PVFreeTextAnnotationView::beginEditing()
{
    // A second call keeps the round under way.
    if (m_textView)
        return;
    m_startedEmpty = annotation() && annotation()->contents().trimmed().isEmpty();
    m_textView = textViewForEditing();
    connect(m_textView, &QTextEdit::textChanged, this, &PVFreeTextAnnotationView::textViewDidChange);
    m_textView->installEventFilter(this);
    OVNotificationCenter::defaultCenter()->postNotification(kPVViewControllerDidEnterEditingModeNotification);
    updateTextView();
    // The typed text starts where the drawn text does, at the box's corner.
    m_textView->document()->setDocumentMargin(0);
    m_textView->show();
    m_textView->setFocus(Qt::OtherFocusReason);
    if (annotationImageView())
        annotationImageView()->hide();
    updateResizableView();
}

void PVFreeTextAnnotationView::updateTextView()
{
    const auto *freeText = dynamic_cast<const PVFreeTextAnnotation *>(annotation().get());
    if (!m_textView || !freeText)
        return;
    m_updatingText = true;
    // Plain text both ways: what the file holds is shown as it is written.
    if (m_textView->toPlainText() != freeText->contents())
        m_textView->setPlainText(freeText->contents());
    // PDF points become view pixels at the page's scale and the zoom, as the drawn text does.
    const double size = std::max(1.0, (zoomScale() > 0 ? zoomScale() : 1) * PDFScale() * freeText->defaultFontSize());
    // The drawing's own font, so the words do not change when the editor takes over; a name no
    // installed font answers to falls back as the drawing's does.
    QFont font = PVFontForFontName(freeText->defaultFontName(), size);
    font.setPixelSize(std::max(1, qRound(size)));
    m_textView->setFont(font);
    QPalette palette = m_textView->palette();
    const QColor text = freeText->colorWithAlpha().isValid() ? freeText->colorWithAlpha() : QColor(Qt::black);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, freeText->fillColorWithAlpha().isValid() ? freeText->fillColorWithAlpha() : QColor(Qt::transparent));
    m_textView->setPalette(palette);
    m_textView->viewport()->setAutoFillBackground(freeText->fillColorWithAlpha().isValid());
    const Qt::Alignment alignment = freeText->textAlignment() == 1 ? Qt::AlignHCenter
                                    : freeText->textAlignment() == 2 ? Qt::AlignRight
                                                                     : Qt::AlignLeft;
    QTextCursor cursor = m_textView->textCursor();
    const int position = cursor.position();
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setAlignment(alignment);
    cursor.mergeBlockFormat(block);
    cursor.setPosition(position);
    m_textView->setTextCursor(cursor);
    m_textView->setAlignment(alignment);
    m_updatingText = false;
    updateTextViewFrame();
}

void PVFreeTextAnnotationView::updateTextViewFrame()
{
    if (!m_textView)
        return;
    // A little wider than the box, so the editor wraps where the drawn text does.
    const double zoom = zoomScale() > 0 ? zoomScale() : 1;
    m_textView->setGeometry(QRectF(0, 0, width() + 10 * zoom, height()).toAlignedRect());
}

void PVFreeTextAnnotationView::textViewDidChange()
{
    if (m_updatingText || m_ending)
        return;
    updateAnnotation();
    update();
}

void PVFreeTextAnnotationView::updateAnnotation()
{
    if (!m_textView || !annotation())
        return;
    const PVAnnotationRef edited = annotation()->copyAndDeleteOriginalIfNeeded();
    edited->setContents(m_textView->toPlainText());
    setAnnotation(edited);
    updateResizableView();
}

void PVFreeTextAnnotationView::textViewDidEndEditing()
{
    endEditing();
}

void PVFreeTextAnnotationView::endEditing()
{
    if (!m_textView || m_ending)
        return;
    m_ending = true;
    QTextEdit *edit = m_textView;
    m_textView = nullptr;
    edit->removeEventFilter(this);
    edit->clearFocus();
    edit->hide();
    edit->deleteLater();
    if (annotationImageView())
        annotationImageView()->show();
    updateResizableView();
    m_ending = false;
    OVNotificationCenter::defaultCenter()->postNotification(kPVViewControllerDidExitEditingModeNotification);
    // A box placed and left without a word shows nothing: it is not kept, nor saved.
    const bool nothingTyped = m_startedEmpty && annotation() && annotation()->contents().trimmed().isEmpty();
    m_startedEmpty = false;
    if (nothingTyped) {
        const PVAnnotationRef empty = annotation();
        empty->setDeleted(true);
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(
            kPVAnnotationChangedNotification, QVariant::fromValue(empty),
            {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("isDeleted")}}});
        return;
    }
    if (annotation())
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(
            kPVAnnotationChangedNotification, QVariant::fromValue(annotation()),
            {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("contents")}}});
}

void PVFreeTextAnnotationView::updateResizableView()
{
    if (!m_resizableView)
        return;
    m_resizableView->setAllowResizing(annotation() && annotation()->isResizable() && !m_textView);
}

void PVFreeTextAnnotationView::setZoomScale(double zoomScale)
{
    const bool changed = zoomScale != this->zoomScale();
    PVHostingAnnotationView::setZoomScale(zoomScale);
    if (changed && m_textView)
        endEditing();
}

void PVFreeTextAnnotationView::didChangePageFrame(const QRectF &frame)
{
    PVHostingAnnotationView::didChangePageFrame(frame);
    if (m_textView)
        updateTextView();
}

void PVFreeTextAnnotationView::didHidePage(quint64)
{
    endEditing();
}

void PVFreeTextAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVHostingAnnotationView::resizeEvent(event);
    updateTextViewFrame();
}

bool PVFreeTextAnnotationView::eventFilter(QObject *watched, QEvent *event)
{
    // Losing the focus to anything but its own menu ends the round. A text view being destroyed
    // (it loses the focus on the way) is only a widget by then, and is not looked at as an editor.
    if (event->type() == QEvent::FocusOut && qobject_cast<QTextEdit *>(watched) && watched == m_textView
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        QMetaObject::invokeMethod(this, &PVFreeTextAnnotationView::textViewDidEndEditing, Qt::QueuedConnection);
    return PVHostingAnnotationView::eventFilter(watched, event);
}
