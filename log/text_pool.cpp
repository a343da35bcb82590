#include "log/text_pool.h"

#include <algorithm>
#include <cstring>

std::uint64_t TextPool::hashOf(std::string_view text) {
    // Texts here are short (field texts of at most 20 bytes): a word at a time, multiply-mixed.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    while (!text.empty()) {
        std::uint64_t word = 0;
        const std::size_t take = std::min<std::size_t>(text.size(), sizeof word);
        std::memcpy(&word, text.data(), take);
        text.remove_prefix(take);
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 29;
    }
    return hash * 0x94D049BB133111EBull;
}

std::uint32_t TextPool::intern(std::string_view text) {
    if (m_slots.empty() || (m_views.size() + 1) * 2 > m_slots.size()) grow();
    const std::uint64_t hash = hashOf(text);
    const std::uint64_t tag = hash << 32;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash >> (64 - m_slotBits));
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_slots[slot];
        if ((entry & 0xFFFFFFFF00000000ull) != tag) continue;
        const auto id = static_cast<std::uint32_t>(entry) - 1;
        if (m_views[id] == text) return id;
    }
    // A new text. Whatever throws here leaves the pool consistent (at worst with an unused
    // block), and the text is entered in the table last.
    if (m_blocks.empty() || m_blockUsed + text.size() > kBlockBytes) {
        // A text longer than a block gets one of its own, which the next text finds full.
        m_blocks.push_back(
            std::make_unique_for_overwrite<char[]>(std::max(kBlockBytes, text.size())));
        m_blockUsed = 0;
    }
    char* stored = m_blocks.back().get() + m_blockUsed;
    m_views.emplace_back(stored, text.size());
    std::copy(text.begin(), text.end(), stored);
    m_blockUsed += text.size();
    m_slots[slot] = tag | m_views.size();
    return static_cast<std::uint32_t>(m_views.size() - 1);
}

void TextPool::grow() {
    const unsigned bits = m_slots.empty() ? 10 : m_slotBits + 1;
    std::vector<std::uint64_t> slots(std::size_t{1} << bits, 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t entry : m_slots) {
        if (entry == 0) continue;
        const std::uint64_t hash = hashOf(m_views[static_cast<std::uint32_t>(entry) - 1]);
        std::size_t slot = static_cast<std::size_t>(hash >> (64 - bits));
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = entry;
    }
    m_slots = std::move(slots);
    m_slotBits = bits;
}

void TextPool::clear() {
    m_blocks.clear();
    m_blockUsed = 0;
    m_views.clear();
    m_slots.clear();
    m_slotBits = 0;
}
