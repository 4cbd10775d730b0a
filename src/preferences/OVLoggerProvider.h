#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class OVUserDefaults;

// Sets up the text log: one rolling file (a new file every 24 hours and at every configuration,
// at most 10 kept) in the app's Logs folder, in the app's line format, at the information level
// (mask 7) by default and at the verbose level (mask 31) while the user default "verboseLogging"
// is on. Creating the shared instance switches verbose logging off, so every start begins at 7.
class OVLoggerProvider : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned DefaultLogLevel = 7;  // error, warning, information
    static constexpr unsigned VerboseLogLevel = 31; // every level
    static constexpr int MaximumLogFiles = 10;

    static OVLoggerProvider *shared();

    // Replaces the file logger by a new one at the given level mask and watches "verboseLogging".
    void configureLoggerWithLogLevel(unsigned logLevel);

    // The mask of the running file logger; 0 before the first configuration.
    unsigned currentLogLevel() const { return m_logLevel; }
    // The file the running logger writes; empty before the first configuration.
    QString currentLogFilePath() const;

    // The folder of the text log files.
    static QString logsFolderPath();
    // Every text log file in the folder, newest first (what the logs screen, the bug report and
    // the log upload read).
    static QStringList sortedLogFilePaths();

    ~OVLoggerProvider() override;

private:
    OVLoggerProvider();
    void observeValueForKeyPath(const QString &keyPath);
    static void removeSurplusLogFiles();

    QString m_verboseLoggerPropertyName = QStringLiteral("verboseLogging");
    unsigned m_logLevel = 0;
    QString m_baseName;
    bool m_surplusRemovalPending = false;
    QPointer<OVUserDefaults> m_observedDefaults;
    QMetaObject::Connection m_observation;
};
