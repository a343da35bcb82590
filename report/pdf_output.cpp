/*
 * Gathers a PDF file's bytes in a buffer that goes to the device in writes of about a megabyte,
 * and keeps each object's byte offset by number so that finish() can write the cross-reference
 * table and the trailer. Objects are numbered by reserve() before they are written, then bracketed
 * by beginObject() and endObject(). Each offset counts flushed plus buffered bytes, so it stays
 * right across flushes.
 */
#include "report/pdf_output.h"

#include <QIODevice>

#include <cstdio>

namespace {

constexpr std::size_t kWriteSize = 1 << 20;

}  // namespace

// Entry 0 stands for object 0, the free head of the cross-reference table, so reserve() hands out
// numbers from 1.
PdfOutput::PdfOutput(QIODevice& device) : m_device(device), m_offsets(1, 0) {
    m_buffer.reserve(kWriteSize * 2);
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

int PdfOutput::reserve() {
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size() - 1);
}

void PdfOutput::beginObject(int id) {
    m_offsets[static_cast<std::size_t>(id)] = m_written + m_buffer.size();
    write(id);
    write(" 0 obj\n");
}

void PdfOutput::endObject() {
    write("endobj\n");
}

void PdfOutput::writeStreamObject(int id, std::string_view dictionary, std::string_view data) {
    beginObject(id);
    write("<<\n");
    write(dictionary);
    write("/Length ");
    write(static_cast<std::int64_t>(data.size()));
    write("\n>>\nstream\n");
    write(data);
    write("\nendstream\n");
    endObject();
}

void PdfOutput::write(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= kWriteSize) flush();
}

void PdfOutput::write(std::int64_t number) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
    write(std::string_view(text, static_cast<std::size_t>(n)));
}

// Once a device write fails, later buffers are dropped, but m_written still grows so offsets stay
// consistent; finish() then reports the failure.
void PdfOutput::flush() {
    if (m_buffer.empty()) return;
    if (m_ok) {
        const auto size = static_cast<qint64>(m_buffer.size());
        m_ok = m_device.write(m_buffer.data(), size) == size;
    }
    m_written += m_buffer.size();
    m_buffer.clear();
}

bool PdfOutput::finish(int root, int info) {
    const std::uint64_t xref = m_written + m_buffer.size();
    write("xref\n0 ");
    write(static_cast<std::int64_t>(m_offsets.size()));
    write("\n0000000000 65535 f \n");
    // Each entry is 20 bytes, as the table requires. An offset of 0 marks an object that was
    // reserved and never begun, because the header occupies offset 0.
    for (std::size_t id = 1; id < m_offsets.size(); ++id) {
        if (m_offsets[id] == 0) m_ok = false;
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(m_offsets[id]));
        write(entry);
    }
    write("trailer\n<<\n/Size ");
    write(static_cast<std::int64_t>(m_offsets.size()));
    write("\n/Info ");
    write(info);
    write(" 0 R\n/Root ");
    write(root);
    write(" 0 R\n>>\nstartxref\n");
    write(static_cast<std::int64_t>(xref));
    write("\n%%EOF\n");
    flush();
    return m_ok;
}
