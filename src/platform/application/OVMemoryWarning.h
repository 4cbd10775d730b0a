#pragma once

// The one app notification for memory pressure ("did receive memory warning"): whoever learns
// that memory runs short posts it on the default centre; caches and open documents observe it
// and give memory back.
inline constexpr const char *OVApplicationDidReceiveMemoryWarningNotification =
    "OVApplicationDidReceiveMemoryWarningNotification";
