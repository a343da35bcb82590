/*
 * Turns each ROW tag's attributes into one LogRecordView and appends it to the table. An attribute
 * name maps to RowState, to a bound packet field or to nothing, and that mapping is cached per
 * attribute position. Integer fields are parsed from at most 64 bytes. Text fields either view the
 * raw bytes or view a per-field decoded buffer that the next row overwrites.
 */
#include "files/xml_rows.h"

#include "decode/integer_text.h"
#include "files/file_result.h"

namespace {

// A decoded integer longer than this cannot be a 32-bit number.
constexpr std::size_t kMaxNumberBytes = 64;
// Only the sign flags differ. RowState rejects both signs, while integer fields accept either.
constexpr IntegerSyntax kSigned{.plusSign = true, .minusSign = true};
constexpr IntegerSyntax kUnsigned{.plusSign = false, .minusSign = false};

}  // namespace

XmlRowReader::XmlRowReader(const std::vector<PacketField>& fields, bool utf8)
    : m_fields(fields), m_utf8(utf8) {}

// RowState takes precedence over any packet field of that name. A field whose name matches but
// which is unbound yields kIgnored, as does a name no field has.
int XmlRowReader::targetOf(std::string_view name) const {
    if (equalsIgnoringCase(name, "RowState")) return kRowState;
    // The last field of that name counts.
    const PacketField* target = nullptr;
    for (const PacketField& f : m_fields) {
        if (equalsIgnoringCase(f.name, name)) target = &f;
    }
    if (target == nullptr || !target->bound) return kIgnored;
    return static_cast<int>(*target->bound);
}

std::optional<std::string> XmlRowReader::read(const XmlTag& tag, LogTable& table,
                                              std::string_view& faultName) {
    LogRecordView record;
    // Set before the loop so that a row without a RowState attribute still stores 0.
    record.RowState = 0;
    for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
        const XmlAttribute& a = tag.attributes[i];
        int target = kIgnored;
        // Only the first 16 attribute positions are cached; later ones look up the name every
        // time. A cached name that differs in bytes, or a never-filled slot with a null view,
        // triggers a fresh lookup.
        if (i < m_known.size()) {
            Known& known = m_known[i];
            if (known.name.data() == nullptr || known.name != a.name) {
                known = {a.name, targetOf(a.name)};
            }
            target = known.target;
        } else {
            target = targetOf(a.name);
        }
        if (target == kIgnored) continue;
        if (target == kRowState) {
            // The raw, undecoded bytes are parsed, within 0 to 255 and without a sign.
            const auto state = parseInteger(a.rawValue, 0, 255, kUnsigned);
            if (!state) {
                faultName = a.name;
                return "malformed RowState " + quotedExcerpt(a.rawValue);
            }
            record.RowState = static_cast<std::uint8_t>(*state);
            continue;
        }
        const auto field = static_cast<LogField>(target);
        // Without entities (and in the code page already) the value is its raw bytes.
        const bool plain = !m_utf8 && a.rawValue.find('&') == std::string_view::npos;
        if (isIntegerField(field)) {
            std::optional<std::int32_t> number;
            if (plain) {
                // A raw value longer than 64 bytes is never parsed, so it fails below as not an
                // integer.
                if (a.rawValue.size() <= kMaxNumberBytes) number = parseInt32(a.rawValue, kSigned);
            } else {
                bool cut = false;
                const std::string value = decodeXmlValue(a.rawValue, m_utf8, kMaxNumberBytes, cut);
                // If decoding went past 64 bytes, the value is rejected rather than parsed from a
                // cut prefix.
                if (!cut) number = parseInt32(value, kSigned);
            }
            if (!number) {
                faultName = a.name;
                return quotedExcerpt(a.rawValue) + " is not an integer";
            }
            (field == LogField::No ? record.No : record.NVal) = *number;
        } else {
            // The text slots are indexed by the field's number minus one.
            const std::size_t slot = static_cast<std::size_t>(field) - 1;
            if (plain) {
                record.texts[slot] = a.rawValue;  // the table cuts it to the field width
            } else {
                bool cut = false;
                // The cut flag is ignored because the result already stops at the field width. The
                // record views this buffer, which stays valid until a later row decodes into the
                // same slot.
                m_decoded[slot] = decodeXmlValue(a.rawValue, m_utf8, kLogTextWidth, cut);
                record.texts[slot] = m_decoded[slot];
            }
        }
    }
    // Reached only when every attribute succeeded; each fault returns earlier without appending.
    table.append(record);
    return std::nullopt;
}
