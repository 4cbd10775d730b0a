#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// Shows the environment variables as the server's environment synchronisation stored them
// (the JSON file of the second-generation server, the property list of the first), as indented
// JSON text for support and diagnosis; the app's own and temporary values are not part of it.
// The file is read on a background queue each time the screen is shown; every failure ends as a
// text in the editor. Edits are never saved. Main thread.
class OVEnvironmentVarsInformationView : public QWidget
{
    Q_OBJECT
public:
    explicit OVEnvironmentVarsInformationView(QWidget *parent = nullptr);
    ~OVEnvironmentVarsInformationView() override;

    // Shows the screen in a sheet over the parent (the root screen when none).
    static OVEnvironmentVarsInformationView *present(QWidget *parent = nullptr);

    // What the screen shows for the stored file now: indented JSON, the file's own text, or the
    // reason it cannot be shown. Any thread.
    static QString loadEnvironmentText();

    QString environment() const { return m_environment; }
    QPlainTextEdit *textEditor() const { return m_textEditor; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QToolButton *closeButton() const { return m_closeButton; }
    void updateColors();

Q_SIGNALS:
    // The text of one load is on the screen (tests).
    void environmentLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void setEnvironment(const QString &environment);
    void close();

    QWidget *m_navigationBar;
    QLabel *m_titleLabel;
    QToolButton *m_closeButton;
    QPlainTextEdit *m_textEditor;
    QString m_environment;
    int m_colorObserverToken = 0;
};
