#include "sync/OVEnvironmentVars.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex g_mutex;
QVariantMap &tempValues()
{
    static QVariantMap values;
    return values;
}

bool isSimpleName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]*$"));
    return !name.isEmpty() && name.size() <= OVEnvironmentVars::maximumNameLength && pattern.match(name).hasMatch();
}

bool isReservedName(const QString &name)
{
    // The entries the environment itself carries: a link must not stand in for the server's
    // variables, the user's details or the app's own values.
    static const QStringList reserved = {QStringLiteral("environmentvars"), QStringLiteral("tempenvironment"),
                                         QStringLiteral("orvantaappenvironment"), QStringLiteral("user")};
    return reserved.contains(name.toLower());
}

OVError refusal(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("Error"), text);
}

}

QVariantMap OVEnvironmentVars::tempEnvironmentDictionary()
{
    QMutexLocker lock(&g_mutex);
    return {{QStringLiteral("TempEnvironment"), tempValues()}};
}

void OVEnvironmentVars::saveTempEnvironmentDictionary(const QVariant &value, const QString &key)
{
    // The values of this run go with the shared instances.
    static const int resetToken = OVSharedInstances::addResetHook(&OVEnvironmentVars::resetTempEnvironment);
    Q_UNUSED(resetToken);
    QMutexLocker lock(&g_mutex);
    if (value.isValid())
        tempValues().insert(key, value);
    else
        tempValues().remove(key);
}

void OVEnvironmentVars::resetTempEnvironment()
{
    QMutexLocker lock(&g_mutex);
    tempValues().clear();
}

bool OVEnvironmentVars::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    const QStringList components = resource.split(QLatin1Char('/'));
    if (components.size() != 2)
        return true;
    const QString &name = components.at(1);
    if (!isSimpleName(name) || isReservedName(name))
        return OVError::fail(error, refusal(QStringLiteral("Environment name not accepted: ") + name.left(maximumNameLength)));
    if (queryDictionary.size() > maximumEntryCount)
        return OVError::fail(error, refusal(QStringLiteral("Too many environment values")));
    for (auto it = queryDictionary.cbegin(); it != queryDictionary.cend(); ++it) {
        if (!isSimpleName(it.key()))
            return OVError::fail(error, refusal(QStringLiteral("Environment value name not accepted")));
        if (it.value().toString().size() > maximumValueLength)
            return OVError::fail(error, refusal(QStringLiteral("Environment value too long: ") + it.key()));
    }
    QMutexLocker lock(&g_mutex);
    if (!tempValues().contains(name) && tempValues().size() >= maximumNameCount)
        return OVError::fail(error, refusal(QStringLiteral("Too many environments")));
    tempValues().insert(name, queryDictionary);
    return true;
}

void OVEnvironmentVars::resetEnvironmentVars()
{
    const QString path = OVPathUtilities::orvantaEnvironmentVarsPlistFilePath();
    if (QFile::exists(path))
        QFile::remove(path);
}
