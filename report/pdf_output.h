#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

/// A PDF file's objects as they are written: numbers them, keeps where each begins for the
/// cross-reference table and gathers the bytes into large writes. One thread at a time.
class PdfOutput {
public:
    /// Writes the header at once.
    explicit PdfOutput(QIODevice& device);

    /// A new object number, to refer to before the object is written.
    int reserve();
    /// Starts object `id` ("id 0 obj"); end it with endObject().
    void beginObject(int id);
    void endObject();
    /// An object holding a stream: `dictionary` entries (without << >>) and the data, whose
    /// /Length it adds.
    void writeStreamObject(int id, std::string_view dictionary, std::string_view data);

    void write(std::string_view bytes);
    void write(std::int64_t number);

    /// Writes the cross-reference table and the trailer and flushes. False when any write
    /// failed on the way or an object was reserved and never written.
    bool finish(int root, int info);
    bool ok() const { return m_ok; }

private:
    void flush();

    QIODevice& m_device;
    std::string m_buffer;
    std::uint64_t m_written = 0;
    std::vector<std::uint64_t> m_offsets;  // by object number; 0: not written yet
    bool m_ok = true;
};
