#include "core/OVLocalized.h"

#include <QCoreApplication>

QString OVLocalizedString(const char *key) { return QCoreApplication::translate("Localizable", key); }

QString OVLocalizedString(const QString &key) { return OVLocalizedString(key.toUtf8().constData()); }
