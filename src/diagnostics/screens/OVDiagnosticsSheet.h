#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class OVUITheme;

// The frame the settings, information, logs, system-file and backup screens share: a bar with
// the title, an optional leading button and the close button ("closeIcon"), above the screen's
// own content. Shown in a form sheet it brings its own bar (the sheet shows no "Done"); closing
// closes the sheet, or the screen itself when it stands alone. It repaints on every
// "colorSchemaChanged" through applyTheme(), which subclasses extend. Main thread.
class OVDiagnosticsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit OVDiagnosticsSheet(const QString &title, QWidget *parent = nullptr);
    ~OVDiagnosticsSheet() override;

    QToolButton *closeButton() const { return m_closeButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *barView() const { return m_bar; }
    // A button at the leading end of the bar, made on first use.
    QToolButton *leadingButton();
    void setTitle(const QString &title);

    // Closes the sheet (or the screen).
    void dismiss();
    virtual void applyTheme();

protected:
    // Where subclasses put their content.
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    static OVUITheme *currentTheme();
    static QString colorName(const QString &key);

private:
    QWidget *m_bar;
    QHBoxLayout *m_barLayout;
    QLabel *m_titleLabel;
    QToolButton *m_leadingButton = nullptr;
    QToolButton *m_closeButton;
    QVBoxLayout *m_contentLayout;
    int m_observerToken = 0;
};
