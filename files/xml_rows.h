#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/xml_tags.h"
#include "log/log_table.h"

/// One field a data packet declares: its name as written, and the table's field it is bound to
/// (none: a field beyond the table's seven, whose values are ignored).
struct PacketField {
    std::string name;
    std::optional<LogField> bound;
};

/// Reads the ROW elements of a data packet into records, once the packet's fields are known.
/// It remembers which field each attribute place named in the last rows, so rows written alike
/// cost one comparison of bytes per attribute; a value without entities is stored as it
/// stands. One per thread; `fields` must outlive it and stay as they are.
class XmlRowReader {
public:
    XmlRowReader(const std::vector<PacketField>& fields, bool utf8);

    /// Appends the ROW's record (RowState 0 unless it gives one, fields it lacks without
    /// value) to `table`. On a fault nothing is appended: the reason comes back and `faultName`
    /// views the name of the attribute at fault. May throw std::bad_alloc.
    std::optional<std::string> read(const XmlTag& tag, LogTable& table,
                                    std::string_view& faultName);

private:
    static constexpr int kIgnored = -1;
    static constexpr int kRowState = -2;
    // An attribute name's meaning: kIgnored, kRowState or a LogField.
    int targetOf(std::string_view name) const;

    struct Known {
        std::string_view name;
        int target = kIgnored;
    };
    const std::vector<PacketField>& m_fields;
    bool m_utf8;
    std::array<Known, 16> m_known{};       // by the attribute's place in its tag
    std::array<std::string, 5> m_decoded;  // values that held entities, per text field
};
