#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The bytes of a file to load, mapped read-only, so that a load holds no copy of it in memory
/// however large it is (the kernel pages it in and drops it again). Only a regular file is
/// loaded: a FIFO (which would wait for a writer), a device (which may never end) or a folder is
/// refused at once with its reason. Move-only; the view lives as long as the object.
class MappedFile {
public:
    /// Opens and maps the file; std::nullopt with `reason` set (the platform's reason, or what
    /// the file is instead of a regular file) when that fails.
    static std::optional<MappedFile> open(const std::string& fileName, std::string& reason);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const;

private:
    MappedFile() = default;
    void release() noexcept;

    void* m_map = nullptr;  ///< the mapping, or nullptr for an empty file
    std::size_t m_size = 0;
};
