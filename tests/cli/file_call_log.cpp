/*
 * Replaces fsync, fdatasync, rename, unlink and remove inside the test binary with C-linkage
 * versions that append a FileCall to a shared vector and then forward to the next definition in
 * lookup order. The vector exists on the heap only between a FileCallLog's construction and
 * destruction, so calls made outside that window are forwarded without being recorded.
 */
#include "file_call_log.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::vector<FileCall>* g_calls = nullptr;  // the recording log, while one lives

template <typename Function>
Function real(const char* name) {
    // RTLD_NEXT skips this object and finds the next definition, so each wrapper reaches the
    // library function it shadows rather than itself.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void recordSync(int fd) {
    if (g_calls == nullptr) return;
    // readlink and fstat may overwrite errno; restoring it leaves the caller's errno as it was
    // before the real call.
    const int saved = errno;
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    struct stat info {};
    const std::int64_t size = ::fstat(fd, &info) == 0 ? info.st_size : -1;
    g_calls->push_back(
        {"fsync", n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?", {}, size});
    errno = saved;
}

void record(const char* call, const char* path, const char* to = nullptr) {
    if (g_calls == nullptr) return;
    const int saved = errno;
    g_calls->push_back({call, path, to ? to : "", -1});
    errno = saved;
}

}  // namespace

FileCallLog::FileCallLog() {
    g_calls = new std::vector<FileCall>;
}

FileCallLog::~FileCallLog() {
    delete g_calls;
    g_calls = nullptr;
}

const std::vector<FileCall>& FileCallLog::calls() const {
    return *g_calls;
}

extern "C" {

int fsync(int fd) {
    recordSync(fd);
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    recordSync(fd);
    return real<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
    record("rename", from, to);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
    record("unlink", path);
    return real<int (*)(const char*)>("unlink")(path);
}

int remove(const char* path) {
    record("unlink", path);
    return real<int (*)(const char*)>("remove")(path);
}

}  // extern "C"
