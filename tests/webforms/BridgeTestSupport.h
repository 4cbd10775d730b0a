#pragma once

#include "support/TestAppHome.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include <QDir>
#include <QPoint>
#include <QStringList>

#include <memory>

// A bridge that records every reply it sends and can be given a working folder without a page.
class RecordingBridge : public OVOrvantaHandlerJS
{
public:
    QStringList replies;
    int qrStarts = 0;
    // Used when set instead of the page's folder.
    QString fixedWorkingPath;

    QString workingPath() const override
    {
        if (!fixedWorkingPath.isEmpty())
            return fixedWorkingPath;
        return OVOrvantaHandlerJS::workingPath();
    }
    QString loadedFilePath() const override
    {
        if (!fixedWorkingPath.isEmpty())
            return QDir(fixedWorkingPath).filePath(QStringLiteral("data.xml"));
        return OVOrvantaHandlerJS::loadedFilePath();
    }
    // The reply sent for the promise id, empty when none yet.
    QString replyFor(const QString &escapedId) const
    {
        const QString prefix = QStringLiteral("resolvePromise('%1',").arg(escapedId);
        for (const QString &reply : replies) {
            if (reply.startsWith(prefix))
                return reply;
        }
        return QString();
    }
    int replyCount(const QString &escapedId) const
    {
        const QString prefix = QStringLiteral("resolvePromise('%1',").arg(escapedId);
        int count = 0;
        for (const QString &reply : replies)
            count += reply.startsWith(prefix) ? 1 : 0;
        return count;
    }

protected:
    void evaluate(const QString &script, bool queued) override
    {
        replies.append(script);
        OVOrvantaHandlerJS::evaluate(script, queued);
    }
    void startQRCodeReader() override { ++qrStarts; }
};

class QWidget;
// A person's click (press and release) at a point of the widget, and a key press.
void clickWidget(QWidget *widget, const QPoint &at);
void clickWidget(QWidget *widget);
void pressKey(QWidget *widget, int key);

// Writes a file (folders made as needed).
bool writeTestFile(const QString &path, const QByteArray &data);
QByteArray readTestFile(const QString &path);
