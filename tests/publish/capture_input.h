#pragma once

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

// The simulated meter's walk through every function as raw serial bytes, for a capture's input.
inline std::string packets(int count, int seed) {
    return runShell(kCliPath + " sim --scenario coverage --rate 0 --count " +
                    std::to_string(count) + " --seed " + std::to_string(seed))
        .out;
}

// The rows of a CSV export, without its header and line ends.
inline std::vector<std::string> csvRows(const std::string& file) {
    std::vector<std::string> rows = splitLines(readFile(file));
    if (!rows.empty()) rows.erase(rows.begin());
    for (std::string& row : rows) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
    }
    return rows;
}
