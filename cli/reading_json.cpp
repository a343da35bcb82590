#include "cli/reading_json.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/json_writer.h"

namespace {

// The elements in the order of their names, as lit lists them.
std::array<LcdElement, kLcdElementCount> elementsByName() {
    std::array<LcdElement, kLcdElementCount> order{};
    for (std::size_t i = 0; i < kLcdElementCount; ++i)
        order[i] = static_cast<LcdElement>(i);
    std::sort(order.begin(), order.end(),
              [](LcdElement a, LcdElement b) { return lcdElementName(a) < lcdElementName(b); });
    return order;
}

std::string litJson(const std::bitset<kLcdElementCount>& shown) {
    static const std::array<LcdElement, kLcdElementCount> kByName = elementsByName();
    std::string json = "[";
    for (const LcdElement element : kByName) {
        if (!shown.test(static_cast<std::size_t>(element))) continue;
        if (json.size() > 1) json += ',';
        appendJsonString(lcdElementName(element), json);
    }
    json += ']';
    return json;
}

// Each key with its separator; plain ASCII, so written as it is.
template <std::size_t N>
char* writeKey(const char (&keyPart)[N], char* out) {
    return std::copy(keyPart, keyPart + N - 1, out);
}

// The most bytes of the keys, separators and braces of one object.
constexpr std::size_t kKeysBound = 160;

}  // namespace

void ReadingJsonWriter::append(const MeterDecoder& decoder, const TMeterReading& reading,
                               std::string& out) {
    const LcdPanelState& panel = decoder.panel();
    if (m_litJson.empty() || panel.visible != m_litShown) {
        m_litShown = panel.visible;
        m_litJson = litJson(m_litShown);
    }
    const std::string_view texts[] = {reading.ValueText,     reading.FunctionText, reading.UnitText,
                                      reading.RangeModeText, reading.JudgeText,    panel.MaxText,
                                      panel.MinText};
    std::size_t bound = kKeysBound + 5 * kJsonNumberBound + m_litJson.size();
    for (const std::string_view text : texts)
        bound += jsonStringBound(text.size());

    // The line is sized once and written in place: this runs once a packet, at the decoder's
    // pace, where growing the string value by value cost more than the decoding.
    const std::size_t start = out.size();
    out.resize(start + bound);
    char* p = out.data() + start;
    p = writeJsonString(reading.ValueText, writeKey("{\"value\":", p));
    p = writeJsonString(reading.FunctionText, writeKey(",\"function\":", p));
    p = writeJsonString(reading.UnitText, writeKey(",\"unit\":", p));
    p = writeJsonString(reading.RangeModeText, writeKey(",\"range\":", p));
    p = writeJsonString(reading.JudgeText, writeKey(",\"judge\":", p));
    p = writeJsonNumber(decoder.RawCount(), writeKey(",\"count\":", p));
    p = writeJsonNumber(reading.NumericValue, writeKey(",\"numeric\":", p));
    p = writeJsonNumber(decoder.leftAxisMinimum(), writeKey(",\"axis_min\":", p));
    p = writeJsonNumber(decoder.leftAxisMaximum(), writeKey(",\"axis_max\":", p));
    p = writeJsonNumber(decoder.pointPosition(), writeKey(",\"point\":", p));
    p = writeJsonString(panel.MaxText, writeKey(",\"max\":", p));
    p = writeJsonString(panel.MinText, writeKey(",\"min\":", p));
    p = writeKey(",\"lit\":", p);
    p = std::copy(m_litJson.begin(), m_litJson.end(), p);
    *p++ = '}';
    out.resize(static_cast<std::size_t>(p - out.data()));
}
