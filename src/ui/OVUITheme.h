#pragma once

#include "ui/OVThemeTable.h"

#include <QObject>
#include <QPalette>

class QAbstractButton;
class QAbstractItemView;
class QAbstractScrollArea;
class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTabBar;
class QToolBar;
class QWebEngineView;
class QWidget;
class OVActivityIndicator;
class OVPageControl;
class OVRoundedView;
class OVSegmentedControl;
class OVUTCTimeView;

// One colour theme (day or night) and the operations that paint each kind of control in it.
// The colours come from the theme's table (OVThemeTable); a colour the table lacks leaves that
// property at the control's own default.
//
// Which Qt widget stands for which control: a view is any QWidget; a tab bar a QTabBar; a
// table view a QAbstractItemView; a table header or cell a QWidget; a navigation bar any bar
// widget (usually a QToolBar) and a toolbar a QToolBar; a bar button item a QAction; a button a
// QAbstractButton; a label a QLabel; a text field a QLineEdit; a text view a QTextEdit or
// QPlainTextEdit; a search bar a QLineEdit or a widget holding one; a slider a QSlider; a
// progress view a QProgressBar; an image view a QLabel showing a pixmap; an activity indicator
// and a refresh control an OVActivityIndicator; a page control an OVPageControl; a segmented
// control an OVSegmentedControl; a web view a QWebEngineView; a document picker a QFileDialog.
//
// Every operation accepts a null control and then does nothing.
class OVUITheme : public QObject, public OVThemeTable
{
    Q_OBJECT
public:
    explicit OVUITheme(const QVariantMap &colorsDictionary, QObject *parent = nullptr);

    // Tables of table views.
    enum TableStyle { TableStylePlain = 0, TableStyleDocument = 1, TableStyleFolder = 2, TableStyleFolderItems = 3 };

    // App-wide defaults, saved when the theme is made and written back before platform dialogs.
    void saveDefaultColors();
    void resetNavigationBarColors();
    // Also the application palette and the tool-tip palette: every surface no screen paints
    // itself (dialogs, menus, scroll bars, tool tips, plain Qt widgets) follows the theme.
    void customizeAppAppearance();
    // The palette of the whole application in this theme.
    QPalette applicationPalette() const;

    void customizeView(QWidget *view);
    void customizeTabBar(QTabBar *tabBar);
    void customizeTableView(QAbstractItemView *tableView, int style);
    void customizeFolderTableView(QAbstractItemView *tableView);
    void customizeDocumentTableView(QAbstractItemView *tableView);
    void customizeFavoritesTableView(QAbstractItemView *tableView);
    void customizeTableHeaderView(QWidget *view);
    QWidget *customizeTableViewCell(QWidget *cell);
    void customizeCellAccessoryCheckmarkColor(QWidget *view);
    void customizeActivityIndicator(OVActivityIndicator *indicator);
    void customizeRefreshControl(OVActivityIndicator *control);
    void customizeRoundedView(OVRoundedView *view);
    void customizeSlider(QSlider *slider);
    void customizeUIImageView(QLabel *imageView);
    void customizeSegmentedControl(OVSegmentedControl *control);
    void customizeSearchBar(QWidget *searchBar);
    void customizeNavigationBar(QWidget *navigationBar);
    void customizeToolBar(QToolBar *toolBar);
    void customizeButton(QAbstractButton *button);
    void customizeFullColoredButton(QAbstractButton *button);
    void customizeConfirmButton(QAbstractButton *button, bool warning);
    void customizeConfirmBarButtonItem(QAction *item);
    void customizeLabel(QLabel *label);
    void customizeTextField(QLineEdit *textField);
    void customizeEditableTextField(QLineEdit *textField);
    void customizeTextView(QAbstractScrollArea *textView);
    void customizeWebFormView(QWebEngineView *webView);
    void customizeProgressView(QProgressBar *progressView);
    void customizePageControl(OVPageControl *pageControl);
    void customizeMenuView(QWidget *view);
    void customizeUTCTimeViewAsBarButtonItem(OVUTCTimeView *timeView);
    void customizeUTCTimeView(OVUTCTimeView *timeView);
    void customizeBarButtonItem(QAction *item);
    // The two-pane split screen: its own view, the contents pane and the details pane (may be null).
    void customizeCustomSplitView(QWidget *splitView, QWidget *contentsView, QWidget *detailsView);
    void customizeMailPicker(QWidget *mailComposer);
    void customizeDocumentPicker(QFileDialog *documentPicker);

    // The script a web page receives to switch its colours ("setTheme('day');").
    QString setThemeScript() const;
    // The tint a control was given (an invalid colour when none): what template icons and
    // self-drawn check marks of that control are drawn in.
    static QColor tintColorOf(const QWidget *widget);
    // The opacity a control was given by the enabled/disabled rules (1 when none).
    static qreal alphaOf(const QWidget *widget);

    static QColor systemBlueColor();
    // The contrast ratio of two opaque colours (1 to 21), from their relative luminance.
    static double contrastRatio(const QColor &first, const QColor &second);
    // White when it reads on the background (at least 4.5:1), else black.
    static QColor readableTextColorOn(const QColor &background);
    // The colour of alert action titles: the theme's link colour, else the system blue.
    QColor actionTitleColor() const;

private:

    QColor m_defaultNavigationBarTintColor;
    QColor m_defaultNavigationBarBarTintColor;
    QVariantMap m_defaultNavigationBarTitleTextAttributes;
    QColor m_defaultSearchBarTintColor;
    QColor m_defaultSearchBarBarTintColor;
    QColor m_defaultSearchBarBackgroundColor;
    QColor m_defaultSearchBarBarButtonItemTintColor;
    QColor m_defaultSearchBarTextFieldTintColor;
    QColor m_defaultTableViewBackgroundColor;
};
