#pragma once

#include <QString>
#include <QVariantMap>

// The app's shipped resources (what a bundle holds on other platforms): the resources/ folder of
// the source tree, reached through the build folder's link, or the installed share folder.
// ORVANTA_RESOURCES_DIR names another folder (tests).
namespace OVBundle {

QString resourcesFolderPath();
// What the build makes from the app's own code for a first start, so that it need not make it
// itself (the build folder's prepared/, or the installed share folder's): each file there is
// only a head start, checked before it is used, and a start without it makes its own.
// ORVANTA_PREPARED_DIR names another folder (tests). Empty when there is none.
QString preparedFolderPath();
// The path of a shipped resource ("OrvantaGlobal.plist", "Settings.bundle/Root.plist"); empty
// when it does not exist.
QString pathForResource(const QString &relativePath);
// The app's identifier, used where a bundle identifier is asked for.
QString bundleIdentifier();
// The app's version ("0.1.0"), the project version of the build. Both names give the same text:
// there is one version, so start-up, the update check and the new-content check agree.
QString shortVersionString();
QString bundleVersion();
// The app's information table: "Info.plist" of the resources with the build's number and date
// ("CFBuildNumber", "CFBuildDate"), which the build writes in when it is configured (from the
// last commit, so that an unchanged tree compiles to the same objects). Empty when unreadable.
QVariantMap infoDictionary();
// The shipped file of that table.
QString infoDictionaryPath();

}
