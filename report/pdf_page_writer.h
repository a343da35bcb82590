#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PdfOutput;

/// Writes a PDF's pages, in the order they are added, while the next ones are drawn: each
/// page's content is compressed (zlib, one deflate state for all) and written with its page
/// object on a thread of its own. The output belongs to that thread from construction until
/// finish() returns.
class PdfPageWriter {
public:
    /// `pageEntries`: the dictionary entries every page shares (parent, resources, media box).
    PdfPageWriter(PdfOutput& output, std::string pageEntries);
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    /// Queues the content of the next page; waits while a few pages are queued already. False
    /// once compressing or writing failed: later pages are not taken.
    bool add(std::string content);
    /// Waits until every queued page is written. False when any page failed.
    bool finish();
    /// The page objects' numbers in page order; complete once finish() returned.
    const std::vector<int>& pageObjects() const { return m_pageObjects; }

private:
    void run();

    PdfOutput& m_output;
    const std::string m_pageEntries;
    std::vector<int> m_pageObjects;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;
    bool m_closed = false;
    bool m_failed = false;
    std::thread m_thread;
};
