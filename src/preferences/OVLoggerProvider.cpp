#include "preferences/OVLoggerProvider.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kLogFilePrefix = QStringLiteral("orvanta");

OVLog::Level maximumLevelForMask(unsigned mask)
{
    for (OVLog::Level level : {OVLog::Verbose, OVLog::Debug, OVLog::Info, OVLog::Warning}) {
        if (mask & unsigned(level))
            return level;
    }
    return OVLog::Error;
}

QFileInfoList logFileInfos()
{
    QDir folder(OVLoggerProvider::logsFolderPath());
    // The names carry the start time of their configuration, a sequence number and the day, so
    // that the order of the names is the order of the files (file times are too coarse for that).
    return folder.entryInfoList({kLogFilePrefix + QStringLiteral("-*.log")}, QDir::Files, QDir::Name | QDir::Reversed);
}

} // namespace

OVLoggerProvider *OVLoggerProvider::shared()
{
    return OVSharedInstance<OVLoggerProvider>::get([] { return new OVLoggerProvider; });
}

OVLoggerProvider::OVLoggerProvider()
{
    // Verbose logging is a diagnosis aid for one run; it never survives a restart.
    OVPreferences::sharedInstance()->setVerboseLogging(false);
}

OVLoggerProvider::~OVLoggerProvider()
{
    QObject::disconnect(m_observation);
    if (m_logLevel != 0)
        OVLog::stopFileLogging();
}

QString OVLoggerProvider::logsFolderPath()
{
    return OVPathUtilities::orvantaLogsFolderPath();
}

QStringList OVLoggerProvider::sortedLogFilePaths()
{
    QStringList paths;
    for (const QFileInfo &info : logFileInfos())
        paths << info.absoluteFilePath();
    return paths;
}

QString OVLoggerProvider::currentLogFilePath() const
{
    if (m_baseName.isEmpty())
        return QString();
    const QStringList current = OVLog::logFiles();
    return current.isEmpty() ? QString() : current.first();
}

void OVLoggerProvider::removeSurplusLogFiles()
{
    const QFileInfoList files = logFileInfos();
    for (qsizetype i = MaximumLogFiles; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

void OVLoggerProvider::configureLoggerWithLogLevel(unsigned logLevel)
{
    OVLog::stopFileLogging();
    const QString folder = logsFolderPath();
    // A configuration never continues an earlier file: each one starts its own, named after its
    // start time (the rolling file adds the day to it).
    const QString stamp = kLogFilePrefix + QLatin1Char('-')
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Only a configuration started in the same millisecond (this one configuring again, a clock
    // set back) has made files of the same name, and it has made the one of today: looking for
    // that file is enough, without listing the folder.
    const QString today = QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    QString baseName;
    for (int n = 0; baseName.isEmpty() || QFileInfo::exists(folder + QLatin1Char('/') + baseName + today); ++n)
        baseName = stamp + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0'));
    OVLog::setMaximumLevel(maximumLevelForMask(logLevel));
    m_logLevel = logLevel;
    if (OVLog::startFileLogging(folder, baseName, MaximumLogFiles)) {
        m_baseName = baseName;
        // The oldest files go once the first screen has painted (at once where none is awaited);
        // the new file is the newest name, so it is never among them.
        if (!m_surplusRemovalPending) {
            m_surplusRemovalPending = true;
            OVFirstPaintGate::runAfterFirstPaint(this, [this] {
                m_surplusRemovalPending = false;
                removeSurplusLogFiles();
            });
        }
    } else {
        m_baseName.clear();
        OVLog::error(QStringLiteral("The log folder %1 cannot be used; logging to the console only").arg(folder));
    }

    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    if (m_observedDefaults != defaults) {
        QObject::disconnect(m_observation);
        m_observedDefaults = defaults;
        m_observation = connect(defaults, &OVUserDefaults::valueChanged, this,
                                [this](const QString &key) { observeValueForKeyPath(key); }, Qt::DirectConnection);
    }
}

void OVLoggerProvider::observeValueForKeyPath(const QString &keyPath)
{
    if (keyPath != m_verboseLoggerPropertyName || !m_observedDefaults)
        return;
    const QVariant value = m_observedDefaults->objectForKey(keyPath);
    const int type = value.typeId();
    if (type != QMetaType::Bool && type != QMetaType::LongLong && type != QMetaType::Int)
        return;
    const qint64 newValue = value.toLongLong();
    if (m_logLevel == 0) {
        configureLoggerWithLogLevel(newValue == 1 ? VerboseLogLevel : DefaultLogLevel);
        return;
    }
    if (newValue == 1 && m_logLevel == DefaultLogLevel)
        configureLoggerWithLogLevel(VerboseLogLevel);
    else if (newValue == 0 && m_logLevel == VerboseLogLevel)
        configureLoggerWithLogLevel(DefaultLogLevel);
}
