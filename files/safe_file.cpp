#include "files/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

#include "files/file_kind.h"
#include "posix/unique_fd.h"

namespace fs = std::filesystem;

namespace {

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string lastError() {
    return errorText(errno);
}

// A save's temporary file is the target's name followed by this: a dot, 12 hex digits, ".tmp".
constexpr std::size_t kHexDigits = 12;
constexpr std::string_view kTemporaryEnd = ".tmp";

bool isTemporaryOf(std::string_view name, std::string_view target) {
    if (!name.starts_with(target)) return false;
    name.remove_prefix(target.size());
    if (name.size() != 1 + kHexDigits + kTemporaryEnd.size() || name.front() != '.' ||
        !name.ends_with(kTemporaryEnd)) {
        return false;
    }
    for (const char c : name.substr(1, kHexDigits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Removes the temporary files of saves to `target` that were killed before their rename. A
// save holds a lock on its temporary file while it writes it, so a free lock means a dead save.
void removeLeftoverTemporaries(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string base = target.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryOf(entry->d_name, base)) stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        const fs::path path = folder / name;
        const UniqueFd fd(
            ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    }
}

// Creates a new file next to `target` that did not exist before, locked while the save lasts
// (so that another save's clean-up leaves it alone).
UniqueFd createTemporary(const fs::path& target, fs::path& name, std::string& reason) {
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        name = target;
        name += suffix;
        UniqueFd fd(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) {
            reason = lastError();
            if (errno != EEXIST) break;
            continue;
        }
        struct stat info {};
        // Between the open and the lock another save's clean-up may have taken it for a dead
        // save's file and removed it: then take another name.
        if (::flock(fd.get(), LOCK_EX) == 0 && ::fstat(fd.get(), &info) == 0 && info.st_nlink > 0) {
            return fd;
        }
        reason = lastError();
    }
    return UniqueFd();
}

bool writeAll(int fd, std::string_view bytes, std::string& reason) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = lastError();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// After a rename, the folder's new entry reaches the disk only with the folder itself. A file
// system that cannot sync a folder has nothing more to do, and the file is in place either way.
void syncFolderOf(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

// Follows symbolic links to the name a save must replace, so that a link keeps pointing at the
// saved file; a dangling link leads to the missing name, which the save then creates.
std::optional<std::string> followLinks(fs::path& target) {
    constexpr int kMaxHops = 40;  // the kernel's own limit for one lookup
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)) || ec) return std::nullopt;
        if (hops == kMaxHops) return std::string("Too many levels of symbolic links");
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) return ec.message();
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

// Only a regular file may be replaced: a device, FIFO or socket in the target's place is left
// alone. The probe opens without blocking (a FIFO would wait for a reader) and checks again
// on the open descriptor, in case the name changed in between. A file we could not overwrite in
// place (read-only, locked) is not replaced behind its owner's back either. `mode`: the
// permissions the new file takes over.
std::optional<std::string> checkReplaceable(const fs::path& target, bool& exists, mode_t& mode) {
    struct stat info {};
    exists = false;
    if (lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return lastError();
    }
    exists = true;
    if (!S_ISREG(info.st_mode)) return notRegularFile(info.st_mode);
    const UniqueFd fd(
        ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return lastError();
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return notRegularFile(info.st_mode);
    mode = info.st_mode & 07777;
    return std::nullopt;
}

}  // namespace

OutputBuffer::OutputBuffer(Drain drain) : m_drain(std::move(drain)) {
    if (m_drain) m_bytes.reserve(kChunkBytes + 4096);
}

bool OutputBuffer::flush() {
    if (!m_drain) return !m_failed;
    if (!m_failed && !m_bytes.empty() && !m_drain(m_bytes)) m_failed = true;
    m_bytes.clear();
    return !m_failed;
}

std::optional<std::string> writeFileReplacing(
    const std::string& fileName, const std::function<bool(OutputBuffer& out)>& produce) {
    fs::path target(fileName);
    if (auto failure = followLinks(target)) return failure;
    bool existed = false;
    mode_t mode = 0;
    if (auto failure = checkReplaceable(target, existed, mode)) return failure;
    removeLeftoverTemporaries(target);

    fs::path temporary;
    std::string reason;
    UniqueFd file = createTemporary(target, temporary, reason);
    if (!file) return reason.empty() ? std::string("Cannot create a temporary file") : reason;

    const int fd = file.get();
    bool produced = false;
    bool ok = false;
    MemoryReserve reserve;
    try {
        OutputBuffer out(
            [fd, &reason](std::string_view chunk) { return writeAll(fd, chunk, reason); });
        produced = produce(out);
        ok = produced && out.flush();
    } catch (const std::bad_alloc&) {
        reserve.release();
        // Out of memory while the data was prepared: the earlier file stays as it was.
        reason = kOutOfMemory;
        produced = true;
    }
    // The earlier file's permissions carry over; should that fail, the defaults stay.
    if (ok && existed) ::fchmod(fd, mode);
    // The data reaches the disk before the new name does: a power cut after the rename must
    // not leave an empty file in the earlier one's place.
    if (ok && ::fsync(fd) != 0) {
        reason = lastError();
        ok = false;
    }
    // Renamed while still locked, so no other save's clean-up takes it for a dead save's file.
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = lastError();
        ok = false;
    }
    file.reset();  // the data is on the disk: a late error of the close has nothing to report
    if (!ok) {
        ::unlink(temporary.c_str());
        if (reason.empty()) reason = produced ? "Write error" : "The data could not be written";
        return reason;
    }
    syncFolderOf(target);
    return std::nullopt;
}
