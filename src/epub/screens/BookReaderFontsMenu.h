#pragma once

#include "epub/screens/BookReaderMenu.h"
#include "ui/SMSegmentViewDelegate.h"

class HADiscreteSlider;
class QLabel;
class QVariantAnimation;

// The font and display menu: day or night, the font family, the text size and, where the
// configuration allows it, vertical or horizontal layout. Each choice goes through the reader
// object's settings at once (stored, and pushed into the page shown). The reading centre opens
// it with present().
class BookReaderFontsMenu : public BookReaderMenu, public SMSegmentViewDelegate
{
    Q_OBJECT
public:
    // Tags of the three controls.
    enum Tag { dayNightTag = 1, fontTag = 2, layoutTag = 3 };
    static constexpr int panelHeightWithLayout = 222;
    static constexpr int panelHeightWithoutLayout = 170;
    static constexpr int fontControlHeight = 55;

    BookReaderFontsMenu(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent);
    // Made over the whole of the screen and shown.
    static BookReaderFontsMenu *present(QWidget *over, BookReader *bookReader, BookReaderConfig *readerConfig);

    SMSegmentView *dayNightControl() const { return m_dayNight; }
    SMSegmentView *fontControl() const { return m_fonts; }
    HADiscreteSlider *fontSizeSlider() const { return m_slider; }
    SMSegmentView *layoutControl() const { return m_layout; }

    void segmentViewDidSelect(SMSegmentView *segmentView, int index) override;
    void sliderValueChanged();

private:
    void viewDidLoad();
    SMSegmentView *makeSegmentView(const QRectF &frame, bool withSeparators, bool withTitleFont);
    int tagOf(const SMSegmentView *view) const;

    SMSegmentView *m_dayNight = nullptr;
    SMSegmentView *m_fonts = nullptr;
    HADiscreteSlider *m_slider = nullptr;
    SMSegmentView *m_layout = nullptr;
    QVariantAnimation *m_backgroundAnimation = nullptr;
};
