/*
 * Shows the joined log files in a read-only, unwrapped, fixed-width text view that fills the sheet
 * below its bar. The text is read in the constructor, so lines logged later do not appear in an
 * open screen.
 */
#include "diagnostics/screens/OVLogsViewController.h"

#include "core/OVLocalized.h"
#include "preferences/OVLoggerProvider.h"
#include "ui/OVUITheme.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

OVLogsViewController::OVLogsViewController(QWidget *parent)
    : OVDiagnosticsSheet(OVLocalizedString("Logs"), parent), m_logsTestView(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("OVLogsViewController"));
    m_logsTestView->setObjectName(QStringLiteral("logsTestView"));
    m_logsTestView->setReadOnly(true);
    m_logsTestView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logsTestView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    contentLayout()->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(m_logsTestView);
    m_logsTestView->appendPlainText(readLogsAsString());
    // Comes after the text view is made, because the override below styles that view.
    applyTheme();
}

QString OVLogsViewController::readLogsAsString()
{
    QString text;
    for (const QString &path : OVLoggerProvider::sortedLogFilePaths()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // Each file gets its own decoder: an error stays set in a decoder, so a shared one would
        // make every file after a bad one be left out too.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError())
            continue;
        text += decoded;
    }
    return text;
}

void OVLogsViewController::applyTheme()
{
    OVDiagnosticsSheet::applyTheme();
    if (OVUITheme *theme = currentTheme()) {
        theme->customizeView(this);
        theme->customizeTextView(m_logsTestView);
    }
}
