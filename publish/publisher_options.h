#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// Tells the user of a publisher's trouble: one line of text, without a line end. Publishers
/// call it from their own threads, once per outage and once when it is over, so it must be
/// safe to call from any thread (the command line writes it to stderr with one write call).
using PublishReport = std::function<void(std::string_view line)>;

/// What every publisher is given besides its endpoint.
struct PublisherOptions {
    /// Messages held in memory while the server cannot take them; beyond that they go to
    /// spillPath (see SpillQueue).
    std::size_t memoryBytes = std::size_t{4} << 20;
    std::string spillPath;
    PublishReport report;
};
