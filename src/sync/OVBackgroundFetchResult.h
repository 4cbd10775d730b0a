#pragma once

// What a background status check reports to whoever asked for it.
enum class OVBackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };
