#pragma once

#include <QtGlobal>

// Goes up whenever a secret is set or removed through OVPreferences, and whenever the settings
// object is made anew (another app home, a restart in tests). A reader that keeps a secret for a
// batch of requests reads it again once this has moved. Any thread.
quint64 ovSecretsGeneration();
