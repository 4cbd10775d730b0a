#pragma once

#include <QString>

// The build's number and date, written when the build is configured: the number of commits and
// the date of the last one, so that they change with the code and not with every compile. Empty
// when the source tree was not a repository.
namespace OVBuildInfo {

QString buildNumber();
QString buildDate();

}
