#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

/// How a load spreads over the processor's cores: the bytes are cut into at most `parts`
/// pieces of at least `minPartBytes` each, parsed side by side and joined in order.
struct LoadSplit {
    std::size_t parts = 1;
    std::size_t minPartBytes = 0;
};

/// The split loads use: one piece per hardware thread (at most 8), none under 4 MiB, so small
/// files stay on the calling thread.
LoadSplit defaultLoadSplit();

/// How many pieces `bytes` bytes are cut into: at least 1, at most split.parts, none under
/// split.minPartBytes.
std::size_t pieceCount(std::size_t bytes, const LoadSplit& split);

/// Where the pieces of `bytes` end: each end lies just after a LF (alone or of a CR LF), so no
/// line is cut; the last is bytes.size(). Fewer pieces come out when lines are too long (or
/// the file has no LF) for the split asked.
std::vector<std::size_t> splitAfterLineEnds(std::string_view bytes, const LoadSplit& split);
