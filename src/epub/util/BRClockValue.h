#pragma once

#include <QString>

// Media clock values of media overlays (clip times, durations) as seconds: full clock values
// "H:MM:SS(.f)", partial ones "MM:SS(.f)" and time counts "N(.f)" with an optional unit "h",
// "min", "s" or "ms". Read by the grammar alone, with no locale or time zone; hours may pass 24
// ("25:00:00" is 90000). Spaces and tabs around the value are ignored; anything else, and
// minutes or seconds of 60 or more in a clock value, gives 0. Pure; any thread.
namespace BRClockValue {

double secondsFromClockValue(const QString &text);

}
