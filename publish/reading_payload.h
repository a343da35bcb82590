#pragma once

#include <string>
#include <string_view>

#include "publish/published_reading.h"

/// The MQTT payload of one reading, one JSON object on one line (UTF-8, keys in this order):
/// {"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":27,"function":"OHM",
///  "value":4700,"unit":"Ω","display":"4.700","display_unit":"kΩ","judge":"pass",
///  "overload":false}
/// time is UTC, or the row's time of day ("10:15:30") for a row loaded from a data file; value
/// is the exact SI decimal as a JSON number, null for an overload or an unknown value or unit;
/// no, function, display and judge are null when the row has none.
void appendReadingJson(const PublishedReading& reading, std::string_view device, std::string& out);
