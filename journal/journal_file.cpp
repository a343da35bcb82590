/*
 * Manages crash journals for a run, as files named "run-<UTC time>-<pid>.journal" in a per-user
 * state folder. create makes the file under a hidden name, writes the header and takes an
 * exclusive flock before giving it its visible name. The lock therefore marks a journal as
 * belonging to a live run for as long as the descriptor is open. LeftoverJournal::find collects
 * the journals that nobody holds locked, oldest first, each keeping the lock it took. Either kind
 * can then be deleted, or kept by moving it to a "readings-" name, which gives up the lock.
 */
#include "journal/journal_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include "journal/journal_format.h"

namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Makes the folder and its missing parents, private to the user.
std::optional<std::string> makeFolders(const std::string& folder) {
    // The search starts at index 1 so that the leading '/' of an absolute path does not produce an
    // empty first part. For example, "/s/j" creates "/s" and then "/s/j".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return part + ": " + errorText(errno);
        }
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return folder + ": " + errorText(errno);
    // EEXIST is accepted above, so this checks that the final path really is a folder and not a
    // file.
    if (!S_ISDIR(info.st_mode)) return folder + ": " + errorText(ENOTDIR);
    return std::nullopt;
}

// Gives the file at `path` the name "readings-<stem>.journal" in its folder ("-2", "-3"...
// when that name is taken), never replacing another file.
std::optional<std::string> keepUnder(const std::string& path, const std::string& stem,
                                     std::string& reason) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = folder + "/readings-" + stem;
    // Tries names up to the "-999" suffix. When all of them exist, the failure is reported as
    // EEXIST on the base name.
    for (int n = 1; n < 1000; ++n) {
        const std::string target =
            base + (n == 1 ? std::string() : "-" + std::to_string(n)) + std::string(kSuffix);
        // A hard link fails on a name that is taken, where a rename would replace the file.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno != EEXIST) {
            reason = target + ": " + errorText(errno);
            return std::nullopt;
        }
    }
    reason = base + ": " + errorText(EEXIST);
    return std::nullopt;
}

// Loops over partial writes and retries writes interrupted by signals. On failure, error holds
// errno.
bool writeAll(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string runName(std::int64_t nowUtcMs) {
    const auto seconds = static_cast<std::time_t>(nowUtcMs / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char buf[64];
    // The year-to-second fields come first, so names of runs in different seconds sort by start
    // time. The process id tells apart runs started in the same second.
    std::snprintf(buf, sizeof buf, "run-%04d%02d%02d-%02d%02d%02d-%ld", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long>(::getpid()));
    return buf;
}

}  // namespace

std::unique_ptr<JournalFile> JournalFile::create(const std::string& folder, std::int64_t nowUtcMs,
                                                 std::string& reason) {
    if (const auto failure = makeFolders(folder)) {
        reason = *failure;
        return nullptr;
    }
    const std::string run = runName(nowUtcMs);
    const std::string name = folder + "/" + run;
    // The leading '.' keeps this name from matching the "run-" prefix that find looks for, so a
    // half-made journal is never offered as a leftover.
    const std::string hidden = folder + "/." + run + ".new";
    const int fd = ::open(hidden.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = hidden + ": " + errorText(errno);
        return nullptr;
    }
    int error = 0;
    std::string path = name + std::string(kSuffix);
    // A name taken already (a process of the same number in the same second) gets a count.
    for (int n = 2; ::access(path.c_str(), F_OK) == 0; ++n)
        path = name + "-" + std::to_string(n) + std::string(kSuffix);
    // The lock is taken before the rename. This way no other process's find can see the visible
    // name while it is still unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, kJournalHeader, error) ||
        ::rename(hidden.c_str(), path.c_str()) != 0) {
        // writeAll has already set error when it failed. For a failed flock or rename, errno still
        // holds that call's error.
        if (error == 0) error = errno;
        ::close(fd);
        ::unlink(hidden.c_str());
        reason = path + ": " + errorText(error);
        return nullptr;
    }
    return std::unique_ptr<JournalFile>(new JournalFile(fd, std::move(path)));
}

// Closing the descriptor releases the lock. The file stays under its run name, so a later find
// will offer it as a leftover unless it was removed or kept.
JournalFile::~JournalFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::optional<std::string> JournalFile::write(std::string_view bytes) {
    int error = 0;
    if (m_fd < 0) return errorText(EBADF);
    if (writeAll(m_fd, bytes, error)) return std::nullopt;
    return errorText(error);
}

std::optional<std::string> JournalFile::sync() {
    if (m_fd < 0) return errorText(EBADF);
    if (::fdatasync(m_fd) == 0) return std::nullopt;
    return errorText(errno);
}

std::optional<std::string> JournalFile::restart() {
    if (m_fd < 0) return errorText(EBADF);
    if (::ftruncate(m_fd, 0) != 0) return errorText(errno);
    // Leaves the file holding just the header, as create did.
    return write(kJournalHeader);
}

std::optional<std::string> JournalFile::keep(const std::string& stem, std::string& reason) {
    if (m_fd < 0) {
        reason = m_path + ": " + errorText(EBADF);
        return std::nullopt;
    }
    auto kept = keepUnder(m_path, stem, reason);
    // On failure the descriptor stays open, so the run still owns the journal and holds its lock.
    if (!kept) return std::nullopt;
    ::close(m_fd);  // the lock goes with it: the file is no longer this run's
    // After keep, write, sync and restart report EBADF.
    m_fd = -1;
    m_path = *kept;
    return kept;
}

void JournalFile::remove() {
    if (m_fd < 0) return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

std::vector<LeftoverJournal> LeftoverJournal::find(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.starts_with(kRunPrefix) && name.ends_with(kSuffix)) names.emplace_back(name);
        }
        ::closedir(dir);
    }
    // The names begin with the moment of their run's start, so they sort oldest first.
    std::sort(names.begin(), names.end());
    std::vector<LeftoverJournal> found;
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        // O_NONBLOCK stops the open from waiting on a FIFO that carries a matching name; the
        // regular-file check below then rejects it.
        int fd = ::open(path.c_str(), O_RDWR | kFlags);
        // The lock needs no write access: a journal that can only be read is still offered.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(path.c_str(), O_RDONLY | kFlags);
        if (fd < 0) continue;
        struct stat info {};
        // A running window holds its lock; only a regular file can be a journal.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The returned object keeps the lock, so other windows skip this journal while it is being
        // offered.
        found.push_back(LeftoverJournal(fd, std::move(path)));
    }
    return found;
}

// The moved-from object gets -1, so its destructor does not close the descriptor or drop the lock.
LeftoverJournal::LeftoverJournal(LeftoverJournal&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

LeftoverJournal& LeftoverJournal::operator=(LeftoverJournal&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

LeftoverJournal::~LeftoverJournal() {
    close();
}

void LeftoverJournal::close() noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::int64_t LeftoverJournal::modifiedUtcMs() const {
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) return 0;
    // For example, 5 seconds and 250000000 nanoseconds give 5250. The result is 0 when closed or
    // when fstat fails.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

std::optional<std::string> LeftoverJournal::remove() {
    if (m_fd < 0) return std::nullopt;
    // If the unlink fails, the descriptor and its lock are kept.
    if (::unlink(m_path.c_str()) != 0) return errorText(errno);
    close();
    return std::nullopt;
}

std::optional<std::string> LeftoverJournal::keep(const std::string& stem, std::string& reason) {
    // Unlike JournalFile::keep, this does not check the descriptor; the move works from the stored
    // path.
    auto kept = keepUnder(m_path, stem, reason);
    if (!kept) return std::nullopt;
    close();
    m_path = *kept;
    return kept;
}

std::optional<std::string> journalFolder(const std::string& xdgStateHome, const std::string& home) {
    // A relative XDG_STATE_HOME is not to be trusted and is ignored.
    if (!xdgStateHome.empty() && xdgStateHome.front() == '/') return xdgStateHome + "/vxm90";
    // Gives no folder when neither an absolute XDG_STATE_HOME nor a home folder is available.
    if (!home.empty()) return home + "/.local/state/vxm90";
    return std::nullopt;
}
