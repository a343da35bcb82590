/*
 * Opens a file read-only, refuses anything that is not a regular file, and maps its whole contents
 * so a load reads them through a string_view without copying. The descriptor closes when open
 * returns, and the mapping alone keeps the bytes reachable. A move hands the mapping over and
 * leaves the source empty, so only one object ever unmaps it.
 */
#include "files/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "files/file_kind.h"
#include "posix/unique_fd.h"

namespace {

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::optional<MappedFile> MappedFile::open(const std::string& fileName, std::string& reason) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
    const UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        reason = errorText(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        reason = errorText(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = notRegularFile(info.st_mode);
        return std::nullopt;
    }
    MappedFile file;
    // An empty file gets no mapping, because mmap refuses a length of zero; bytes then returns an
    // empty view.
    if (info.st_size == 0) return file;
    void* map =
        mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) {
        reason = errorText(errno);
        return std::nullopt;
    }
    // Loads read front to back once: let the kernel read ahead and drop what was read.
    madvise(map, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
    file.m_map = map;
    file.m_size = static_cast<std::size_t>(info.st_size);
    return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_map(std::exchange(other.m_map, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this check, a self-move would unmap the mapping it is about to keep.
    if (this != &other) {
        release();
        m_map = std::exchange(other.m_map, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    release();
}

void MappedFile::release() noexcept {
    // munmap needs the length that was mapped, which m_size holds until it is reset here.
    if (m_map != nullptr) munmap(m_map, m_size);
    m_map = nullptr;
    m_size = 0;
}

std::string_view MappedFile::bytes() const {
    if (m_map != nullptr) return {static_cast<const char*>(m_map), m_size};
    return {};
}
