#pragma once

#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"
#include "pdfreader/Views/PVMenuController.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class PVPageView;

// The overlay with which a page view marks selected text or a selected image. It takes no input
// of its own: the zoom scroll view hands it the long press. A press picks the word under the finger
// (shown under the round loupe), lifting the finger selects it and shows the selection menu; the two
// handles then widen or narrow the selection, under the wide magnifier. The selection is drawn as a
// first-line, a body and a last-line rectangle.
//
// Coordinates are the page view's unzoomed ones ("view" below); the widget covers the page view's
// widget and paints scaled by its zoom. Main thread only.
class PVTextSelectionView : public QWidget
{
    Q_OBJECT
public:
    enum class PressState { Began, Changed, Ended, Cancelled };

    explicit PVTextSelectionView(PVPageView *pageView);
    ~PVTextSelectionView() override;
    // The page view's selection view, made on first use when asked to.
    static PVTextSelectionView *selectionViewForPageView(PVPageView *pageView, bool create = true);

    PVPageView *pageView() const { return m_pageView; }

    // The long-press state machine; the point is in view coordinates and, for the loupe, in the
    // loupe's reference view. Whether the press was consumed.
    bool longPress(PressState state, const QPointF &viewPoint, QWidget *loupeReference, const QPointF &referencePoint);
    // A press on a handle starts dragging it at once (and moves it there).
    bool pressRecognizerShouldHandlePressImmediately(const QPointF &viewPoint);
    bool isDragHandleSelected() const { return m_draggingHandle >= 0; }
    int draggingHandle() const { return m_draggingHandle; }
    bool hasSelection() const { return !m_selectedGlyphs.isEmpty() || m_selectedImage.has_value(); }

    void updateWordSelectionWithLocation(const QPointF &viewPoint);
    void moveHandle(const QPointF &viewPoint);

    const PVGlyphList &selectedGlyphs() const { return m_selectedGlyphs; }
    void setSelectedGlyphs(const PVGlyphList &glyphs);
    const std::optional<PVImageInfo> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<PVImageInfo> &image);
    const PVWordRef &selectedWord() const { return m_selectedWord; }
    QString selectedText() const;
    QString trimmedSelectedText() const;

    void discardSelection();
    void updateSelectionFrame();
    void updateSelectionHandleSize();
    void updateSelection() { updateSelectionHandleSize(); }

    // The view-space rects of every glyph of the page, in the parser's order; false when the page
    // has no glyphs.
    bool prepareCachedViewRects();
    void clearCachedViewRects()
    {
        m_cachedViewRects.clear();
        m_cachedIndexes.clear();
    }
    bool hasCachedViewRects() const { return !m_cachedViewRects.empty(); }

    QRectF firstLineRect() const { return m_firstLineRect; }
    QRectF lastLineRect() const { return m_lastLineRect; }
    QRectF selectionRect() const { return m_selectionRect; }
    bool isBodyViewHidden() const { return m_bodyHidden; }
    bool isLastLineViewHidden() const { return m_lastLineHidden; }
    bool areHandlesVisible() const { return m_handlesVisible; }
    QRectF startHandleFrame() const { return m_startHandleFrame; }
    QRectF endHandleFrame() const { return m_endHandleFrame; }
    QRectF startDelimiterFrame() const { return m_startDelimiterFrame; }
    QRectF endDelimiterFrame() const { return m_endDelimiterFrame; }
    QPointF startPoint() const { return m_startPoint; }
    QPointF endPoint() const { return m_endPoint; }
    // The word under the finger, while the press runs (null when hidden).
    QRectF wordSelectionRect() const { return m_wordVisible ? m_wordRect : QRectF(); }

    // ---- The selection menu ----
    bool updateMenuAnimated(bool animated);
    PVMenuItemList menuItemsForTextSelection(const QString &text);
    PVMenuItemList menuItemsForImageSelection(const std::optional<PVImageInfo> &image);
    // 1 highlight, 2 underline, 3 strikeout.
    std::shared_ptr<class PVHighlightAnnotation> addHighlightAnnotationWithType(int type);
    // The "Link Destination" alert of "Create Link...".
    class PVAlertView *showCreateLinkAlert();
    // What "Add Link" does with the text: the new link, or none for an empty or unusable target.
    std::shared_ptr<class PVLinkAnnotation> createLinkWithTarget(const QString &text);
    // The mobile encyclopaedia article for the text in the first of the languages the table has.
    static QUrl wikipediaURLForText(const QString &text, const QStringList &preferredLanguages);
    void wikipedia();
    void search();
    // Where "Save To Camera Roll" writes (the Transfer Area's album folder setting, else Pictures).
    static QString pictureFolder();
    // Writes the selected image there as PNG of a new name, on a worker; back here, an alert tells
    // why it could not, and pictureSaved tells the end either way.
    void saveSelectedImageToPictures();

    // The magnifier's enlargement over a dragged handle: the glyph shows 28 points tall; a glyph
    // without height (or a broken zoom) keeps the default.
    static double loupeMagnificationForGlyph(double glyphViewHeight, double zoomScale);

    static constexpr int kMaximumLookUpLength = 100;
    static constexpr int kMinimumSearchLength = 2;

Q_SIGNALS:
    // The path written, or the reason nothing was.
    void pictureSaved(const QString &path, const QString &reason);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF viewRectForGlyph(const PVGlyph &glyph) const;
    double scrollZoomScale() const;
    void placeLoupeOnGlyph(const PVGlyph &glyph, bool endHandle);
    QPointF viewPointToLoupeReference(const QPointF &viewPoint) const;
    QRectF rectInReader(const QRectF &viewRect) const;
    void pictureSaveFinished(const QString &path, const QString &reason);

    QPointer<PVPageView> m_pageView;
    PVGlyphList m_selectedGlyphs;
    mutable std::optional<QString> m_selectedText;
    std::optional<PVImageInfo> m_selectedImage;
    PVWordRef m_selectedWord;
    int m_draggingHandle = -1;
    QPointF m_startPoint;
    QPointF m_endPoint;
    QRectF m_startHandleFrame;
    QRectF m_endHandleFrame;
    QRectF m_startDelimiterFrame;
    QRectF m_endDelimiterFrame;
    QRectF m_firstLineRect;
    QRectF m_lastLineRect;
    QRectF m_selectionRect;
    QRectF m_wordRect;
    bool m_wordVisible = false;
    bool m_handlesVisible = false;
    bool m_bodyHidden = true;
    bool m_lastLineHidden = true;
    bool m_firstLineHidden = true;
    // The glyphs of the page and their view rects, kept through one long press.
    PVGlyphList m_cachedGlyphs;
    std::vector<QRectF> m_cachedViewRects;
    QHash<const PVGlyph *, qsizetype> m_cachedIndexes;
    std::pair<qsizetype, qsizetype> m_lastHandleRange{-1, -1};
    QPointer<QWidget> m_loupeReference;
};
