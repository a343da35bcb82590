#pragma once

#include <string>
#include <string_view>

/// The device id of a source as the lab's systems see it, usable as one MQTT topic level and as
/// an InfluxDB tag: "/", "+", "#", blanks and control characters become "_" and leading "_"
/// go ("/dev/ttyUSB0" becomes "dev_ttyUSB0"); an id left empty becomes "meter".
std::string publishedDeviceId(std::string_view id);
