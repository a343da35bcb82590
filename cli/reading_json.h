#pragma once

#include <bitset>
#include <string>

#include "decode/meter_decoder.h"

/// Writes each decoded packet as a JSON object on one line: value, function, unit, range,
/// judge, count, numeric, axis_min, axis_max, point, max, min and lit (the names of the shown
/// panel elements, sorted). It keeps the last lit list, which changes far less often than the
/// packets come.
class ReadingJsonWriter {
public:
    /// Appends the object of `reading`, "{...}" without a line end, to `out`.
    void append(const MeterDecoder& decoder, const TMeterReading& reading, std::string& out);

private:
    std::bitset<kLcdElementCount> m_litShown;
    std::string m_litJson;  ///< the "[...]" of m_litShown; empty before the first packet
};
