/*
 * Runs one thread that takes page contents from a bounded queue, deflates each with a single
 * reused zlib state, and writes a page object followed by its content stream. add() and the thread
 * meet under one mutex and one condition variable: the producer waits while the queue is full, the
 * thread while it is empty and not closed. Any failure sets m_failed and empties the queue, so a
 * waiting add() returns false. finish() closes the queue and joins the thread.
 */
#include "report/pdf_page_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "report/pdf_output.h"

namespace {

// Pages queued ahead of the compressing thread: enough to keep both cores busy.
constexpr std::size_t kQueuedPages = 8;
// The content of a report page repeats heavily; the fastest level packs it almost as well.
constexpr int kCompressionLevel = Z_BEST_SPEED;

// One deflate state for every page of a file.
class Deflater {
public:
    Deflater() { m_ready = deflateInit(&m_stream, kCompressionLevel) == Z_OK; }
    ~Deflater() {
        if (m_ready) deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool compress(const std::string& in, std::string& out) {
        if (!m_ready || deflateReset(&m_stream) != Z_OK) return false;
        // deflateBound gives room for the whole result, so a single Z_FINISH call completes the
        // stream; total_out counts only this page because deflateReset cleared it.
        out.resize(deflateBound(&m_stream, static_cast<uLong>(in.size())));
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_stream.avail_in = static_cast<uInt>(in.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(m_stream.total_out);
        return true;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

}  // namespace

PdfPageWriter::PdfPageWriter(PdfOutput& output, std::string pageEntries)
    : m_output(output), m_pageEntries(std::move(pageEntries)), m_thread([this] { run(); }) {}

PdfPageWriter::~PdfPageWriter() {
    finish();
}

bool PdfPageWriter::add(std::string content) {
    std::unique_lock lock(m_mutex);
    // Waking on m_failed as well keeps the drawing thread from waiting forever on a queue the
    // stopped thread will never drain.
    m_changed.wait(lock, [&] { return m_queue.size() < kQueuedPages || m_failed; });
    if (m_failed || m_closed) return false;
    m_queue.push_back(std::move(content));
    m_changed.notify_all();
    return true;
}

bool PdfPageWriter::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // joinable() makes a second call, such as the destructor's after an explicit finish(), return
    // at once.
    if (m_thread.joinable()) m_thread.join();
    return !m_failed;
}

void PdfPageWriter::run() {
    // Nothing may leave the thread: a failure (allocation included) stops the pages.
    try {
        Deflater deflater;
        std::string compressed;
        for (;;) {
            std::string content;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_queue.empty() || m_closed; });
                // Only an empty queue that is also closed ends the loop, so every queued page is
                // written first.
                if (m_queue.empty()) return;
                content = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            if (!deflater.compress(content, compressed)) throw std::runtime_error("deflate");
            // Both numbers are reserved first so that the page can refer to its content stream
            // before the stream is written.
            const int page = m_output.reserve();
            const int stream = m_output.reserve();
            m_pageObjects.push_back(page);
            m_output.beginObject(page);
            m_output.write("<<\n/Type /Page\n");
            m_output.write(m_pageEntries);
            m_output.write("/Contents ");
            m_output.write(stream);
            m_output.write(" 0 R\n>>\n");
            m_output.endObject();
            m_output.writeStreamObject(stream, "/Filter /FlateDecode\n", compressed);
            if (!m_output.ok()) throw std::runtime_error("write");
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        m_queue.clear();
        m_changed.notify_all();
    }
}
