/*
 * Writes one PublishedReading as a single-line JSON object in a fixed key order, appending to out;
 * texts are escaped by appendJsonText and absent values become null.
 */
#include "publish/reading_payload.h"

#include <charconv>

#include "decode/json_text.h"

namespace {

void appendOptionalText(std::optional<std::string_view> text, std::string& out) {
    if (text) {
        appendJsonText(*text, out);
    } else {
        out += "null";
    }
}

}  // namespace

void appendReadingJson(const PublishedReading& reading, std::string_view device, std::string& out) {
    out += "{\"time\":";
    // The UTC moment, quoted, wins; a row loaded from a data file falls back to its time-of-day
    // text, and a row with neither gets null.
    if (reading.utcMs) {
        out.push_back('"');
        appendUtcTime(*reading.utcMs, out);
        out.push_back('"');
    } else if (!reading.timeText.empty()) {
        appendJsonText(reading.timeText, out);
    } else {
        out += "null";
    }
    out += ",\"device\":";
    appendJsonText(device, out);
    out += ",\"no\":";
    if (reading.no) {
        char digits[16];
        // An int32 needs at most 11 characters, so 16 suffice; to_chars returns the end of what it
        // wrote, which bounds the append.
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *reading.no).ptr);
    } else {
        out += "null";
    }
    out += ",\"function\":";
    appendOptionalText(reading.function, out);
    // The exact decimal is a JSON number as it stands: an optional minus, digits, a point.
    out += ",\"value\":";
    out += reading.value ? *reading.value : std::string_view("null");
    out += ",\"unit\":";
    appendJsonText(reading.unit, out);
    out += ",\"display\":";
    appendOptionalText(reading.display, out);
    out += ",\"display_unit\":";
    appendJsonText(reading.displayUnit, out);
    out += ",\"judge\":";
    appendOptionalText(reading.judge, out);
    out += reading.overload ? ",\"overload\":true}" : ",\"overload\":false}";
}
