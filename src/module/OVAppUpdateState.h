#pragma once

// How the installed app compares with the version stamp the previous start-up stored.
enum class OVAppUpdateState { unchanged = 0, firstLaunch = 1, bundleChanged = 2, newVersion = 3 };
