#pragma once

#include "platform/store/OVFetchRequest.h"

#include <QString>

// What the new-content sheet counts as new, from the local store only (never the server's
// counts): documents whose last version is not marked downloaded (flag false or unset, or no
// last version), briefings in state Ready, and eForm templates ("0 definition") never downloaded.
// Each list has one ascending sort key and no limit. Which pages exist follows the enabled
// modules, read while the sheet builds its pages.
namespace OVNewContentModel {

OVFetchRequest newDocumentsRequest();
OVFetchRequest newBriefingsRequest();
OVFetchRequest newEFormsRequest();

// True when the registry holds an enabled module of exactly that class (main thread).
bool isModuleEnabled(const QString &moduleClassName);

}
