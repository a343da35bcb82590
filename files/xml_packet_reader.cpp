#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "decode/integer_text.h"
#include "files/code_page.h"
#include "files/file_result.h"
#include "files/piece_loaders.h"
#include "files/safe_file.h"
#include "files/xml_packet.h"
#include "files/xml_rows.h"
#include "files/xml_tags.h"

namespace {

// Bounds on what one packet may declare, so that no file makes the reader's own bookkeeping
// grow with it (the packet this system writes has 7 fields, 8 attributes a row, depth 3).
constexpr std::size_t kMaxFields = 256;
constexpr std::size_t kMaxDepth = 64;
// Decoded names and integers longer than this cannot be one of the fields or a 32-bit number.
constexpr std::size_t kMaxNameBytes = 64;

constexpr IntegerSyntax kUnsigned{.plusSign = false, .minusSign = false};

std::optional<std::uint32_t> parseUnsigned32(std::string_view text) {
    const auto value = parseInteger(text, 0, std::numeric_limits<std::uint32_t>::max(), kUnsigned);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::vector<ChangeTriple>> parseChangeLog(std::string_view text) {
    std::vector<ChangeTriple> list;
    ChangeTriple triple{};
    std::size_t filled = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isXmlBlank(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !isXmlBlank(text[i]))
            ++i;
        const auto number = parseUnsigned32(text.substr(start, i - start));
        if (!number) return std::nullopt;
        triple[filled++] = *number;
        if (filled == triple.size()) {
            list.push_back(triple);
            filled = 0;
        }
    }
    if (filled != 0) return std::nullopt;
    return list;
}

class PacketReader {
public:
    PacketReader(std::string_view text, bool utf8, LogTable& table, const LoadSplit& split)
        : m_text(text), m_scanner(text), m_utf8(utf8), m_table(table), m_split(split) {}

    // Reads the packet into the (empty) table; an error text on failure, with faultAt() set.
    std::optional<std::string> read() {
        XmlTag tag;
        std::string error;
        std::vector<std::string_view> open;
        bool sawRoot = false;
        bool rootClosed = false;
        while (m_scanner.next(tag, error)) {
            m_faultAt = tag.offset;
            if (m_nextRun < m_runStarts.size() && tag.offset >= m_runStarts[m_nextRun] &&
                tookRun(tag, open)) {
                continue;
            }
            if (rootClosed) return "content after the end of the packet";
            if (!sawRoot) {
                if (!equalsIgnoringCase(tag.name, "DATAPACKET") || tag.kind == XmlTag::Close) {
                    return "not a data packet";
                }
                sawRoot = true;
            }
            if (tag.kind == XmlTag::Close) {
                if (open.empty() || !equalsIgnoringCase(open.back(), tag.name))
                    return "mismatched end tag";
                if (equalsIgnoringCase(tag.name, "FIELDS")) {
                    if (auto bindError = bindFields()) return bindError;
                }
                open.pop_back();
                if (open.empty()) rootClosed = true;
                continue;
            }
            if (auto elementError = element(open, tag)) return elementError;
            if (tag.kind == XmlTag::Open) {
                if (open.size() == kMaxDepth) return "elements nested too deeply";
                open.push_back(tag.name);
                if (m_bound && !m_runs && equalsIgnoringCase(tag.name, "ROWDATA")) startRuns();
            } else if (open.empty()) {
                rootClosed = true;
            }
        }
        m_faultAt = error.empty() ? m_text.size() : m_scanner.position();
        if (!error.empty()) return error;
        if (!sawRoot) return "not a data packet";
        if (!rootClosed) return "the packet ends early";
        if (!m_bound) return "the packet has no field list";
        m_table.replaceChangeList(std::move(m_changes));
        return std::nullopt;
    }

    /// Offset of the fault in the text after a failed read(): the tag or attribute at fault, or
    /// the end of the text when the packet ends early.
    std::size_t faultAt() const { return m_faultAt; }

private:
    bool inside(const std::vector<std::string_view>& open, std::string_view name) const {
        return !open.empty() && equalsIgnoringCase(open.back(), name);
    }

    std::size_t offsetOf(const XmlAttribute& a) const {
        return static_cast<std::size_t>(a.name.data() - m_text.data());
    }

    std::string decodeName(const XmlAttribute& a) const {
        bool cut = false;
        return decodeXmlValue(a.rawValue, m_utf8, kMaxNameBytes, cut);
    }

    std::optional<std::string> element(const std::vector<std::string_view>& open,
                                       const XmlTag& tag) {
        if (equalsIgnoringCase(tag.name, "FIELD") && inside(open, "FIELDS")) return field(tag);
        if (equalsIgnoringCase(tag.name, "PARAMS") && inside(open, "METADATA")) return params(tag);
        if (equalsIgnoringCase(tag.name, "ROW") && inside(open, "ROWDATA")) return row(tag);
        if (equalsIgnoringCase(tag.name, "FIELDS") && tag.kind == XmlTag::Empty)
            return bindFields();
        return std::nullopt;
    }

    std::optional<std::string> field(const XmlTag& tag) {
        if (m_bound) return "a field after the field list";
        if (m_fields.size() == kMaxFields) {
            return "more than " + std::to_string(kMaxFields) + " fields";
        }
        std::string name;
        std::string type;
        for (const XmlAttribute& a : tag.attributes) {
            if (equalsIgnoringCase(a.name, "attrname")) name = decodeName(a);
            if (equalsIgnoringCase(a.name, "fieldtype")) type = decodeName(a);
        }
        PacketField packetField{name, findLogField(name)};
        if (packetField.bound) {
            const bool wantInteger = isIntegerField(*packetField.bound);
            if (!equalsIgnoringCase(type, wantInteger ? "i4" : "string")) {
                return "field " + name + " has the type " + quotedExcerpt(type);
            }
            for (const PacketField& earlier : m_fields) {
                if (earlier.bound == packetField.bound) return "field " + name + " twice";
            }
        }
        m_fields.push_back(std::move(packetField));
        return std::nullopt;
    }

    std::optional<std::string> bindFields() {
        if (m_bound) return std::nullopt;
        for (const LogField wanted : kLogFields) {
            bool found = false;
            for (const PacketField& f : m_fields)
                found = found || f.bound == wanted;
            if (!found) return "the field " + std::string(logFieldName(wanted)) + " is missing";
        }
        m_bound = true;
        m_rows.emplace(m_fields, m_utf8);
        return std::nullopt;
    }

    std::optional<std::string> params(const XmlTag& tag) {
        for (const XmlAttribute& a : tag.attributes) {
            if (!equalsIgnoringCase(a.name, "CHANGE_LOG")) continue;
            auto list = parseChangeLog(decodeXmlValue(a.rawValue, m_utf8));
            if (!list) {
                m_faultAt = offsetOf(a);
                return "malformed change list";
            }
            m_changes = std::move(*list);
        }
        return std::nullopt;
    }

    std::optional<std::string> row(const XmlTag& tag) {
        if (auto bindError = bindFields()) return bindError;
        std::string_view faultName;
        auto error = m_rows->read(tag, m_table, faultName);
        if (error) m_faultAt = static_cast<std::size_t>(faultName.data() - m_text.data());
        return error;
    }

    // Large packets: once ROWDATA opens, the rest of the text is cut before ROW tags into runs,
    // each read on a thread of its own (readRun) while this one reads up to the first cut.
    // Where this reader then meets a cut as a ROW tag inside ROWDATA, the run's rows are the
    // ones it would have read itself: they are taken, and reading goes on where the run
    // stopped. A cut it does not meet so (inside a value or a comment, say) drops its run.
    void startRuns() {
        const std::size_t from = m_scanner.position();
        const std::size_t size = m_text.size() - from;
        const std::size_t parts = pieceCount(size, m_split);
        for (std::size_t k = 1; k < parts; ++k) {
            std::size_t at = std::max(from + size / parts * k,
                                      m_runStarts.empty() ? from : m_runStarts.back() + 1);
            for (; (at = m_text.find("<ROW", at)) != std::string_view::npos; ++at) {
                const std::size_t after = at + 4;
                if (after < m_text.size() &&
                    (isXmlBlank(m_text[after]) || m_text[after] == '/' || m_text[after] == '>')) {
                    break;
                }
            }
            if (at == std::string_view::npos) break;
            m_runStarts.push_back(at);
        }
        if (m_runStarts.empty()) return;
        m_runEnds.assign(m_runStarts.size(), 0);
        m_runs.emplace(m_runStarts.size(),
                       [this](std::size_t k, LogTable& into, const std::stop_token& stop) {
                           m_runEnds[k] = readRun(k, into, stop);
                       });
    }

    // Reads the empty ROW tags from the k-th cut on into `into`, up to the next cut; stops
    // before any other tag, a fault, or a shortage of memory, which this reader then meets
    // itself. Returns where it stopped.
    std::size_t readRun(std::size_t k, LogTable& into, const std::stop_token& stop) const noexcept {
        const std::size_t end = k + 1 < m_runStarts.size() ? m_runStarts[k + 1] : m_text.size();
        XmlTagScanner scanner(m_text);
        scanner.seek(m_runStarts[k]);
        std::size_t resume = m_runStarts[k];
        try {
            XmlRowReader rows(m_fields, m_utf8);
            XmlTag tag;
            std::string error;
            std::string_view faultName;
            for (std::size_t n = 1;; ++n) {
                if (n % 4096 == 0 && stop.stop_requested()) break;
                resume = scanner.position();
                if (!scanner.next(tag, error) || tag.offset >= end) break;
                if (tag.kind != XmlTag::Empty || !equalsIgnoringCase(tag.name, "ROW")) break;
                if (rows.read(tag, into, faultName)) break;
            }
        } catch (const std::bad_alloc&) {
        }
        return resume;
    }

    // At a tag at or past the next cut: takes the cut's run when the tag is its first, inside
    // ROWDATA; true when it did (the scanner then stands where the run stopped).
    bool tookRun(const XmlTag& tag, const std::vector<std::string_view>& open) {
        while (m_nextRun < m_runStarts.size() && tag.offset > m_runStarts[m_nextRun])
            m_runs->drop(m_nextRun++);
        if (m_nextRun == m_runStarts.size() || tag.offset != m_runStarts[m_nextRun]) return false;
        const std::size_t k = m_nextRun++;
        if (!inside(open, "ROWDATA")) {
            m_runs->drop(k);
            return false;
        }
        if (!m_runs->moveInto(k, m_table)) throw std::bad_alloc();
        m_scanner.seek(m_runEnds[k]);
        return true;
    }

    std::string_view m_text;
    XmlTagScanner m_scanner;
    bool m_utf8;
    LogTable& m_table;
    std::vector<PacketField> m_fields;
    bool m_bound = false;
    std::vector<ChangeTriple> m_changes;
    std::size_t m_faultAt = 0;
    std::optional<XmlRowReader> m_rows;  // once the fields are bound
    LoadSplit m_split;
    std::vector<std::size_t> m_runStarts;  // the cuts, in order
    std::vector<std::size_t> m_runEnds;    // where each run stopped
    std::size_t m_nextRun = 0;
    std::optional<PieceLoaders> m_runs;  // last: its threads end before the rest goes
};

}  // namespace

namespace {

// Empties the table and reads the packet into it; after a failure the table is empty.
FileResult readXmlPacket(std::string_view bytes, LogTable& table, const LoadSplit& split) {
    table.clear();
    const LogTableUpdate update(table);
    const std::string_view file = bytes;
    const auto failed = [&](std::size_t offset, std::string reason) {
        table.clear();
        const auto [line, column] = lineAndColumn(file, offset);
        return loadFailed(line, std::move(reason), column);
    };

    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    bool utf8 = false;
    if (bytes.substr(0, kBom.size()) == kBom) {
        utf8 = true;
        bytes.remove_prefix(kBom.size());
    }
    std::size_t first = 0;
    while (first < bytes.size() && isXmlBlank(bytes[first]))
        ++first;
    const std::size_t skipped = file.size() - bytes.size() + first;
    if (first >= bytes.size() || bytes[first] != '<') {
        return failed(skipped, "the file does not begin with '<'");
    }
    if (!utf8 && bytes.substr(first, 5) == "<?xml") {
        const std::size_t end = bytes.find("?>", first);
        if (end != std::string_view::npos) {
            for (const XmlAttribute& a :
                 XmlTagScanner::declarationAttributes(bytes.substr(first, end - first + 2))) {
                if (equalsIgnoringCase(a.name, "encoding") &&
                    equalsIgnoringCase(a.rawValue, "UTF-8")) {
                    utf8 = isValidUtf8(bytes);
                }
            }
        }
    }
    PacketReader reader(bytes.substr(first), utf8, table, split);
    MemoryReserve reserve;
    try {
        if (const auto error = reader.read()) return failed(skipped + reader.faultAt(), *error);
    } catch (const std::bad_alloc&) {
        reserve.release();
        return failed(skipped + reader.faultAt(), kOutOfMemory);
    }
    FileResult result;
    result.ok = true;
    return result;
}

}  // namespace

FileResult loadXmlPacket(std::string_view bytes, LogTable& table, const LoadSplit& split) {
    // A file that fails must not cost the log its rows, so the packet is read into a table of
    // its own; only a packet that reads whole replaces the content.
    LogTable loaded;
    FileResult result = readXmlPacket(bytes, loaded, split);
    if (result.ok) table.replaceContent(loaded);
    return result;
}
