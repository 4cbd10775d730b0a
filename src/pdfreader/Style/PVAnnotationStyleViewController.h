#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"
#include "pdfreader/Controller/PVFontSelectorViewController.h"
#include "pdfreader/Style/PVStaticTableViewController.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class OVNavigationController;
class PVAnnotationStyleViewController;

// Told every property the style sheet changed, by its key ("color", "fillColor", "alpha",
// "lineWidth", "fontName", "textAlignment"). An implementer must be a QObject too: the sheet holds
// it weakly.
class PVAnnotationStyleViewControllerDelegate
{
public:
    virtual ~PVAnnotationStyleViewControllerDelegate() = default;
    virtual void annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *controller, const QString &property) = 0;
};

// The style sheet of one annotation: colour, fill colour, opacity, thickness, font and
// alignment rows by the annotation's kind, with a stroke preview on top when asked. It edits the
// annotation it is given directly and tells its delegate each change; remembering values is the
// delegate's business. A colour row opens the colour picker on the sheet's navigation stack.
// Kinds without rows get an empty sheet. Main thread only.
class PVAnnotationStyleViewController : public PVStaticTableViewController,
                                        public PVColorSelectionViewControllerDelegate,
                                        public PDFColorCellDelegate,
                                        public PVFontSelectorViewControllerDelegate,
                                        public PVFontStyleViewControllerDelegate
{
    Q_OBJECT
public:
    explicit PVAnnotationStyleViewController(const PVAnnotationRef &annotation = nullptr,
                                             PVAnnotationStyleViewControllerDelegate *delegate = nullptr, QWidget *parent = nullptr);

    const PVAnnotationRef &annotation() const { return m_annotation; }
    void setAnnotation(const PVAnnotationRef &annotation) { m_annotation = annotation; }
    PVAnnotationStyleViewControllerDelegate *delegate() const;
    void setDelegate(PVAnnotationStyleViewControllerDelegate *delegate);
    bool showPreviewArea() const { return m_showPreviewArea; }
    void setShowPreviewArea(bool show) { m_showPreviewArea = show; }
    const QList<QColor> &lastUsedColors() const { return m_lastUsedColors; }
    void setLastUsedColors(const QList<QColor> &colors) { m_lastUsedColors = colors; }
    // Type string to its sections, each a list of property names in row order.
    const QHash<QString, QList<QStringList>> &propertiesForAnnotation() const { return m_propertiesForAnnotation; }
    void setPropertiesForAnnotation(const QHash<QString, QList<QStringList>> &properties) { m_propertiesForAnnotation = properties; }
    static QHash<QString, QList<QStringList>> defaultPropertiesForAnnotation();

    void updateSections();
    QList<PVCellModelRef> cellModelsForProperty(const QString &property);
    // Writes the property and refreshes the rows; setAlpha tells the delegate, setLineWidth not.
    void setAlpha(double alpha);
    void setLineWidth(double lineWidth);
    void opacityChanged(double value);
    void widthChanged(double value);
    // The colour at the annotation's opacity, under "color" or "fillColor".
    void updateAnnotationColor(const QColor &color, const QString &property);
    void updatePopoverSize();
    // The picker the last colour row opened (null once gone).
    QWidget *colorPicker() const { return m_colorPicker; }

    // Colour picker.
    QColor colorSelectionControllerSelectedColor(QWidget *controller, const QVariant &context) override;
    void colorSelectionControllerDidSelectColor(QWidget *controller, const QColor &color, bool finished, const QVariant &context) override;
    // Recent swatch of a colour row.
    void pdfColorCellDidSelectColor(PVColorCell *cell, const QColor &color) override;
    // The font row's lists: a family or a face becomes the free text's font name (a face by its
    // PostScript name), its size kept; the delegate hears "fontName".
    void fontSelectorViewControllerDidSelectFont(PVFontSelectorViewController *list, const PVFontChoice &font) override;
    void fontStyleViewControllerDidSelectFont(PVFontStyleViewController *list, const PVFontChoice &font) override;
    void pushFontSelector();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void tellDelegate(const QString &property);
    void pushColorPicker(const QString &property);
    void applyFontChoice(const QString &fontName);
    // Onto the sheet's navigation stack (its popover's or its controller's), else in a window.
    void pushScreen(OVPopoverContentViewController *screen);

    PVAnnotationRef m_annotation;
    QPointer<QObject> m_delegateObject;
    PVAnnotationStyleViewControllerDelegate *m_delegate = nullptr;
    bool m_showPreviewArea = false;
    QList<QColor> m_lastUsedColors;
    QHash<QString, QList<QStringList>> m_propertiesForAnnotation;
    QPointer<QWidget> m_colorPicker;
};

// A popover screen holding a navigation stack, so that a sheet can push the screens its rows
// open; the popover takes the size of the screen on top (plus the bar) at every push and pop.
class PVNavigationPopoverContent : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit PVNavigationPopoverContent(OVPopoverContentViewController *root, QWidget *parent = nullptr);
    OVNavigationController *navigationController() const { return m_navigation; }
    OVPopoverContentViewController *rootViewController() const { return m_root; }
    QString titleText() const override;
    // Pushes onto the stack and grows or shrinks the popover around it.
    void pushViewController(OVPopoverContentViewController *controller);
    void popViewController();
    void updateContentSize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    OVNavigationController *m_navigation = nullptr;
    QPointer<OVPopoverContentViewController> m_root;
};
