#pragma once

#include <QString>
#include <QStringList>
#include <array>

// One record of the usage log: 33 optional texts, in the order in which the file lists them.
// A null text is a missing value.
class LogData
{
public:
    enum Property {
        connectionID, fileName, filePath, userName, modified, startTime, endTime, docVersion, fileItemID,
        fileHash, status, logTypeString, documentRevision, documentDisplayName, appLink, bundleVersion,
        iconFile, installDate, installed, iPadAppID, iPadAppTitle, iPadAppType, revisionNo, section,
        updateName, updateRuntime, appEntryID, ovID, file, device, stateOld, stateNew, timeStamp,
        PropertyCount
    };

    // The property names, in declaration order: the element names of a log entry.
    static const QStringList &propertyNames();

    QString value(Property property) const { return m_values.at(property); }
    void setValue(Property property, const QString &value) { m_values.at(property) = value; }

private:
    std::array<QString, PropertyCount> m_values;
};
