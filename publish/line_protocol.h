#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/table_rows.h"
#include "publish/published_reading.h"

/// One reading as an InfluxDB line-protocol point, with its line end:
///   vxm90,device=bench-1,function=OHM,unit=Ω value=4700,judge="pass",overload=false
///   1765380276250000000
/// - measurement vxm90; tags device, function and unit, in this (sorted) order, a tag without
///   text left out (the protocol has no empty tag values); in tags commas, equals signs and
///   spaces are escaped with a backslash, and a backslash, which a tag cannot carry before
///   those characters, becomes "/";
/// - fields value (the SI value as a float; left out when there is none), judge (a string: a
///   double quote and a backslash escaped) and overload (a boolean);
/// - the time in nanoseconds since 1970 UTC (PublishedReading::utcNs); a row without date-time
/// (loaded from a data file)
///   has no timestamp, so the server takes its time of arrival.
/// A point is one line: control characters (CR, LF, TAB and the others) become blanks.
void appendLineProtocol(const PublishedReading& reading, std::string_view device, std::string& out);

/// True when the name's extension is exactly ".lp".
bool hasLineProtocolExtension(std::string_view fileName);

/// The log as line protocol, a few rows at a time, for `--out FILE.lp`: no header, one point per
/// row with `device` as the device tag.
class LineProtocolRowFormat final : public TableRowFormat {
public:
    explicit LineProtocolRowFormat(std::string device);
    void writeHeader(OutputBuffer& out) override;
    void writeRows(const LogTable& table, std::size_t first, std::size_t last,
                   OutputBuffer& out) override;

private:
    std::string m_device;
    PublishedRows m_rows;
    std::string m_line;
};
