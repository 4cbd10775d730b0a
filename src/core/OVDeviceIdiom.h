#pragma once

#include <QSize>
#include <QString>

// What kind of device the app behaves as. The app runs as a tablet; the setting
// "OVUserInterfaceIdiom" set to "phone" makes it behave as a phone (tests of the phone layouts).
// Read on every call, so a test may switch it between screens. Any thread.
enum class OVUserInterfaceIdiom { Phone = 0, Pad = 1 };

inline const QString kOVUserInterfaceIdiomKey = QStringLiteral("OVUserInterfaceIdiom");

OVUserInterfaceIdiom OVCurrentUserInterfaceIdiom();
inline bool OVIsPadIdiom() { return OVCurrentUserInterfaceIdiom() == OVUserInterfaceIdiom::Pad; }
// The window's aspect stands for the device's orientation: wider than high is landscape.
inline bool OVIsLandscapeSize(const QSize &size) { return size.width() > size.height(); }
