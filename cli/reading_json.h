#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>

#include "decode/meter_decoder.h"

/// Writes each decoded packet as a JSON object on one line: value, function, unit, range,
/// judge, count, numeric, axis_min, axis_max, point, max, min and lit (the names of the shown
/// panel elements, sorted). It keeps the last few lit lists: a panel shows a handful of them in
/// turn (a blinking flag, a walk through ranges).
class ReadingJsonWriter {
public:
    /// Appends the object of `reading`, "{...}" without a line end, to `out`.
    void append(const MeterDecoder& decoder, const TMeterReading& reading, std::string& out);

private:
    struct LitList {
        std::bitset<kLcdElementCount> shown;
        std::string json;  ///< the "[...]" of `shown`; empty while the entry is unused
    };
    const std::string& litJson(const std::bitset<kLcdElementCount>& shown);

    std::array<LitList, 8> m_litLists;
    std::size_t m_nextLitList = 0;  ///< the entry a new list replaces, in turn
};
