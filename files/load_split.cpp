/*
 * Decides where a load's bytes are cut for parallel parsing. The piece count comes from the byte
 * size and the split's limits, and each cut is then moved forward to just after the next LF.
 */
#include "files/load_split.h"

#include <algorithm>
#include <thread>

LoadSplit defaultLoadSplit() {
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    return {std::min<std::size_t>(threads, 8), std::size_t{4} << 20};
}

std::size_t pieceCount(std::size_t bytes, const LoadSplit& split) {
    const std::size_t minBytes = std::max<std::size_t>(split.minPartBytes, 1);
    // Example: 20 MiB with a 4 MiB minimum and 8 parts gives 5 pieces, while 1 MiB gives 0, which
    // is raised to 1.
    return std::clamp<std::size_t>(bytes / minBytes, 1, std::max<std::size_t>(split.parts, 1));
}

std::vector<std::size_t> splitAfterLineEnds(std::string_view bytes, const LoadSplit& split) {
    const std::size_t parts = pieceCount(bytes.size(), split);
    std::vector<std::size_t> ends;
    std::size_t start = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        const std::size_t target = std::max(start, bytes.size() / parts * k);
        const std::size_t lf = bytes.find('\n', target);
        // A LF that is the last byte would leave an empty final piece, so splitting stops there.
        if (lf == std::string_view::npos || lf + 1 >= bytes.size()) break;
        if (lf + 1 > start) {
            ends.push_back(lf + 1);
            start = lf + 1;
        }
    }
    ends.push_back(bytes.size());
    return ends;
}
