#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class PVColorView;
class PVSimplePageViewController;

// Who a colour picker reports to: it asks for the colour in use (to mark it; invalid for none)
// and tells every choice, finished for a tap and at the end of a drag, not finished while one
// goes on. The context is the caller's own and comes back unchanged. An implementer must be a
// QObject too: pickers hold it weakly.
class PVColorSelectionViewControllerDelegate
{
public:
    virtual ~PVColorSelectionViewControllerDelegate() = default;
    virtual QColor colorSelectionControllerSelectedColor(QWidget *controller, const QVariant &context) = 0;
    virtual void colorSelectionControllerDidSelectColor(QWidget *controller, const QColor &color, bool finished,
                                                        const QVariant &context) = 0;
};

// One palette page: a grid of swatches. Up to six colours show as single rounded swatches;
// more must come in groups of four shades (a base colour and three darker ones), each group a
// column of four stacked swatches. Three columns and two rows when the page is taller than 300
// points, else six columns in one row. A tap selects the swatch and tells the delegate; the page
// stays. As class operations, the factory of the default picker: the palettes of the framework's
// resource bundle and the hue picker, on pages to swipe through. Main thread only.
class PVColorSelectionViewController : public QWidget
{
    Q_OBJECT
public:
    enum PickerStyle { Rainbow = 0, Modern = 1, Vintage = 2, Monochrome = 3, HSV = 4 };

    // A palette that breaks the count rule (more than six colours and not a multiple of four) is
    // a programming error and stops the process.
    explicit PVColorSelectionViewController(const QList<QColor> &colors, QWidget *parent = nullptr);

    const QList<QColor> &colors() const { return m_colors; }
    const QList<PVColorView *> &colorViews() const { return m_colorViews; }
    PVColorSelectionViewControllerDelegate *delegate() const;
    void setDelegate(PVColorSelectionViewControllerDelegate *delegate);
    const QVariant &context() const { return m_context; }
    void setContext(const QVariant &context) { m_context = context; }

    void updateSelection();
    void layoutViews();
    void didTapOnColorView(PVColorView *view);

    // ---- Factory ----
    // The pages of the default picker styles in order, on a pager of 420 × 560 over a grey
    // gradient, opened on the first palette holding the delegate's current colour, else on the
    // hue page (page 0 without one). Null when no page could be made.
    static PVSimplePageViewController *defaultColorPickerWithTitle(const QString &title, PVColorSelectionViewControllerDelegate *delegate,
                                                                    const QVariant &context);
    // The page of one picker style; null for an unknown number.
    static QWidget *colorPickerForType(int type);
    static PVColorSelectionViewController *selectionViewControllerWithPallet(const QString &name, bool addDarkenedVariants);
    // The colours of a palette file: a property list whose root is an array of colour
    // representations; entries that give no colour are skipped. None for a file that can't be
    // read.
    static std::optional<QList<QColor>> colorsFromPalletURL(const QString &path, bool addDarkenedVariants);
    static PVColorSelectionViewController *colorSelectionViewControllerFromColors(const QVariantList &colors, bool addDarkenedVariants);
    // The path of a palette of the resource bundle.
    static QString palettePath(const QString &name);
    static QList<int> defaultColorPickerStyles();
    static void setDefaultColorPickerStyles(const QList<int> &styles);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<QColor> m_colors;
    QList<PVColorView *> m_colorViews;
    QPointer<QObject> m_delegateObject;
    PVColorSelectionViewControllerDelegate *m_delegate = nullptr;
    QVariant m_context;
};

// The grey ground of the picker, a vertical gradient between two colours.
class PVGradientBackground : public QWidget
{
public:
    PVGradientBackground(const QColor &top, const QColor &bottom, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_top;
    QColor m_bottom;
};
