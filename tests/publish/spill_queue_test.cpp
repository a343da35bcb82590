/*
 * Tests SpillQueue's rules. Memory use stays within the bound, and messages beyond it go to the
 * spill file. take, peek and pop return messages in push order, including ones pushed while the
 * queue is draining. A failed spill file drops and counts messages, and the file is truncated once
 * drained and removed on destruction. Each test gets its own temporary directory, which is cleared
 * before the test and removed after it.
 */
#include "publish/spill_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class SpillQueueTest : public testing::Test {
protected:
    SpillQueueTest() {
        // The process id and test name keep parallel runs and separate tests from sharing a spill
        // file.
        m_dir = std::filesystem::temp_directory_path() /
                ("vxm_spill_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~SpillQueueTest() override { std::filesystem::remove_all(m_dir); }
    std::string spill() const { return (m_dir / "queue.spill").string(); }

    static std::string message(int i) { return "reading " + std::to_string(i); }

    static std::vector<std::string> takeAll(SpillQueue& queue) {
        std::vector<std::string> out;
        // take appends to out and returns how many it moved. The loop ends on the first 0.
        while (queue.take(7, out) > 0) {
        }
        return out;
    }

    std::filesystem::path m_dir;
};

TEST_F(SpillQueueTest, MessagesWithinTheBoundStayInMemory) {
    // A 1 MiB bound easily holds 100 short messages, so no file is ever created.
    SpillQueue queue(1 << 20, spill());
    for (int i = 0; i < 100; ++i)
        queue.push(message(i));
    EXPECT_EQ(queue.size(), 100u);
    EXPECT_EQ(queue.spilledBytes(), 0u);
    EXPECT_FALSE(std::filesystem::exists(spill()));
    const auto out = takeAll(queue);
    ASSERT_EQ(out.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], message(i));
}

TEST_F(SpillQueueTest, BeyondTheBoundMessagesGoToTheFileAndComeBackInOrder) {
    SpillQueue queue(4096, spill());
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        queue.push(message(i));
        // The memory bound must hold after every single push, not only at the end.
        ASSERT_LE(queue.memoryBytes(), 4096u);
    }
    EXPECT_GT(queue.spilledMessages(), 0u);
    std::uint64_t expectedBytes = 0;
    // The spilled messages are the newest ones, each stored as its text plus one newline. For
    // example, "reading 19999" costs 14 bytes.
    for (int i = kCount - static_cast<int>(queue.spilledMessages()); i < kCount; ++i)
        expectedBytes += message(i).size() + 1;
    EXPECT_EQ(queue.spilledBytes(), expectedBytes) << "the newest messages, one line each";
    EXPECT_TRUE(std::filesystem::exists(spill()));
    EXPECT_EQ(queue.size(), static_cast<std::size_t>(kCount));
    // Draining and refilling at once: newer messages must queue behind the spilled ones.
    std::vector<std::string> out;
    int next = kCount;
    while (queue.take(50, out) > 0) {
        // While draining, memory may exceed the bound by one read chunk plus 64 bytes of slack.
        ASSERT_LE(queue.memoryBytes(), 4096u + SpillQueue::kReadChunkBytes + 64u);
        // Up to 500 further messages are pushed during draining. They must come out after every
        // spilled one.
        if (next < kCount + 500) queue.push(message(next++));
    }
    ASSERT_EQ(out.size(), static_cast<std::size_t>(next));
    for (int i = 0; i < next; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], message(i));
    EXPECT_EQ(queue.spilledBytes(), 0u);
    // A fully drained file is truncated to zero rather than deleted.
    EXPECT_EQ(std::filesystem::file_size(spill()), 0u) << "a drained file starts afresh";
    EXPECT_EQ(queue.dropped(), 0u);
}

TEST_F(SpillQueueTest, PeekLeavesMessagesUntilPopped) {
    SpillQueue queue(100, spill());
    for (int i = 0; i < 10; ++i)
        queue.push(message(i));
    std::vector<std::string> batch;
    // peek copies up to the count and byte limit without removing anything, so a repeated peek
    // returns the same front.
    EXPECT_EQ(queue.peek(4, 1 << 20, batch), 4u);
    EXPECT_EQ(batch, (std::vector<std::string>{message(0), message(1), message(2), message(3)}));
    batch.clear();
    EXPECT_EQ(queue.peek(4, 1 << 20, batch), 4u);
    EXPECT_EQ(batch.front(), message(0)) << "a failed send keeps the batch at the front";
    queue.pop(4);
    batch.clear();
    EXPECT_EQ(queue.peek(100, 1 << 20, batch), 6u);
    EXPECT_EQ(batch.front(), message(4));
    EXPECT_EQ(batch.back(), message(9));
    batch.clear();
    // Even with a byte limit of 1, one message is always returned.
    EXPECT_EQ(queue.peek(100, 1, batch), 1u) << "at least one message, whatever the byte limit";
}

TEST_F(SpillQueueTest, AMessageLongerThanAReadChunkComesBackWhole) {
    // A bound of 0 sends every message, including the first, to the file.
    SpillQueue queue(0, spill());
    // Twice the read chunk plus 5 bytes forces a read that spans several chunks.
    const std::string longMessage(SpillQueue::kReadChunkBytes * 2 + 5, 'x');
    queue.push("short");
    queue.push(longMessage);
    queue.push("after");
    const auto out = takeAll(queue);
    EXPECT_EQ(out, (std::vector<std::string>{"short", longMessage, "after"}));
}

TEST_F(SpillQueueTest, TheDestructorRemovesTheFile) {
    {
        SpillQueue queue(0, spill());
        queue.push("x");
        EXPECT_TRUE(std::filesystem::exists(spill()));
    }
    EXPECT_FALSE(std::filesystem::exists(spill()));
}

TEST_F(SpillQueueTest, AnUnwritableSpillFileDropsAndCounts) {
    // The parent directory does not exist, so the file cannot be opened. Messages over the 64-byte
    // bound are dropped and counted.
    SpillQueue queue(64, (m_dir / "missing" / "queue.spill").string());
    for (int i = 0; i < 10; ++i)
        queue.push(message(i));
    EXPECT_GT(queue.dropped(), 0u);
    EXPECT_FALSE(queue.spillFailure().empty());
    // Every pushed message is either kept or counted as dropped, never both.
    EXPECT_EQ(queue.size() + queue.dropped(), 10u);
    const auto out = takeAll(queue);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), message(0)) << "what fitted in memory is kept";
}

TEST_F(SpillQueueTest, AProducerAndAConsumerThreadLoseNothing) {
    SpillQueue queue(2048, spill());
    constexpr int kCount = 30000;
    // jthread joins the producer when the test scope ends.
    std::jthread producer([&queue] {
        for (int i = 0; i < kCount; ++i)
            queue.push(message(i));
    });
    std::vector<std::string> out;
    std::stop_source never;
    while (out.size() < static_cast<std::size_t>(kCount)) {
        if (queue.take(100, out) == 0) {
            // The token is never stopped, so the wait ends on a push or after 5 s, and the loop
            // then tries take again.
            queue.wait(never.get_token(),
                       std::chrono::steady_clock::now() + std::chrono::seconds(5), 1);
        }
    }
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], message(i));
}

}  // namespace
