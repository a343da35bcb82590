#include "cli/reading_json.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/json_writer.h"

namespace {

struct NamedElement {
    std::size_t index;
    std::string json;  ///< the name as a JSON string, quotes included
};

// The elements in the order of their names, as lit lists them.
std::vector<NamedElement> elementsByName() {
    std::vector<NamedElement> elements;
    for (std::size_t i = 0; i < kLcdElementCount; ++i) {
        std::string json;
        appendJsonString(lcdElementName(static_cast<LcdElement>(i)), json);
        elements.push_back({i, std::move(json)});
    }
    std::sort(elements.begin(), elements.end(), [](const NamedElement& a, const NamedElement& b) {
        return lcdElementName(static_cast<LcdElement>(a.index)) <
               lcdElementName(static_cast<LcdElement>(b.index));
    });
    return elements;
}

// The lit list changes with every other packet of some streams (a flag blinking), so its
// names are escaped once for all.
void writeLitJson(const std::bitset<kLcdElementCount>& shown, std::string& json) {
    static const std::vector<NamedElement> kByName = elementsByName();
    json.assign(1, '[');
    for (const NamedElement& element : kByName) {
        if (!shown.test(element.index)) continue;
        if (json.size() > 1) json += ',';
        json += element.json;
    }
    json += ']';
}

// Each key with its separator; plain ASCII, so written as it is.
template <std::size_t N>
char* writeKey(const char (&keyPart)[N], char* out) {
    return std::copy(keyPart, keyPart + N - 1, out);
}

// The most bytes of the keys, separators and braces of one object.
constexpr std::size_t kKeysBound = 160;

}  // namespace

const std::string& ReadingJsonWriter::litJson(const std::bitset<kLcdElementCount>& shown) {
    for (const LitList& list : m_litLists)
        if (!list.json.empty() && list.shown == shown) return list.json;
    LitList& list = m_litLists[m_nextLitList];
    m_nextLitList = (m_nextLitList + 1) % m_litLists.size();
    list.shown = shown;
    writeLitJson(shown, list.json);
    return list.json;
}

void ReadingJsonWriter::append(const MeterDecoder& decoder, const TMeterReading& reading,
                               std::string& out) {
    const LcdPanelState& panel = decoder.panel();
    const std::string& lit = litJson(panel.visible);
    const std::string_view texts[] = {reading.ValueText,     reading.FunctionText, reading.UnitText,
                                      reading.RangeModeText, reading.JudgeText,    panel.MaxText,
                                      panel.MinText};
    std::size_t bound = kKeysBound + 5 * kJsonNumberBound + lit.size();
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
    p = std::copy(lit.begin(), lit.end(), p);
    *p++ = '}';
    out.resize(static_cast<std::size_t>(p - out.data()));
}
