#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

/// Texts stored once each, under small ids (0, 1, 2, ... in the order they were first seen).
/// Bytes live in blocks that never move, so a view stays valid until clear(). Looking a text
/// up hashes its bytes once into an open-addressing table of ids, so that interning a text
/// seen before costs no allocation. Single-threaded; a loader on another thread keeps its own.
class TextPool {
public:
    TextPool() = default;
    TextPool(TextPool&&) noexcept = default;
    TextPool& operator=(TextPool&&) noexcept = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    /// The id of `text`, stored now if it was not there. May throw std::bad_alloc, leaving the
    /// pool as it was.
    std::uint32_t intern(std::string_view text);
    std::size_t size() const { return m_views.size(); }
    std::string_view text(std::uint32_t id) const { return m_views[id]; }
    /// Forgets every text and frees the memory; views handed out become invalid.
    void clear();

private:
    static std::uint64_t hashOf(std::string_view text);
    void grow();

    static constexpr std::size_t kBlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;
    std::vector<std::string_view> m_views;
    // Slot: 0 when empty, else the text's id + 1 in the low half and the low half of its hash
    // in the high half (the slot comes from the high bits), so that most mismatches are told
    // without reading the text.
    std::vector<std::uint64_t> m_slots;
    unsigned m_slotBits = 0;
};
