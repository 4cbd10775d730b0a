#pragma once

#include "diagnostics/screens/OVDiagnosticsSheet.h"

class QPlainTextEdit;

// The whole text log as one read-only text, read once when the screen is made. Opened from the
// information screen's "Show Logs". Main thread.
class OVLogsViewController : public OVDiagnosticsSheet
{
    Q_OBJECT
public:
    explicit OVLogsViewController(QWidget *parent = nullptr);

    QPlainTextEdit *logsTestView() const { return m_logsTestView; }

    // Every text log file in the logger's order, one after the other; a file that cannot be read
    // or is not valid UTF-8 is left out. Any thread.
    static QString readLogsAsString();

    void closeAction() { dismiss(); }
    void applyTheme() override;

private:
    QPlainTextEdit *m_logsTestView;
};
