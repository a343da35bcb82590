/*
 * Wraps a umockdev testbed object for the life of a Testbed. The constructor creates it and the
 * destructor drops its reference. The other methods pass straight to the matching umockdev calls,
 * turning a failed add into an exception and a missing root directory into an empty string.
 */
#include "testbed.h"

#include <umockdev.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

// Lets a unique_ptr free a GError when it leaves scope, also while a throw unwinds.
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

}  // namespace

Testbed::Testbed() : m_testbed(umockdev_testbed_new()) {
    if (m_testbed == nullptr) throw std::runtime_error("umockdev cannot make a testbed");
}

Testbed::~Testbed() {
    g_object_unref(m_testbed);
}

bool Testbed::isActive() {
    // Looks for the preload library's name as a substring of LD_PRELOAD, so any path or list that
    // contains it counts.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr &&
           std::string_view(preload).find("libumockdev-preload") != std::string_view::npos;
}

void Testbed::add(const std::string& description) {
    GError* raw = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, description.c_str(), &raw)) {
        // Owning the error before building the message frees it even if the string building
        // throws.
        const std::unique_ptr<GError, GErrorFree> error(raw);
        throw std::runtime_error(std::string("testbed device: ") +
                                 (error ? error->message : "rejected"));
    }
}

void Testbed::remove(const std::string& syspath) {
    umockdev_testbed_remove_device(m_testbed, syspath.c_str());
}

void Testbed::uevent(const std::string& syspath, const char* action) {
    umockdev_testbed_uevent(m_testbed, syspath.c_str(), action);
}

int Testbed::masterFd(const std::string& devnode) {
    return umockdev_testbed_get_dev_fd(m_testbed, devnode.c_str());
}

std::string Testbed::rootDir() const {
    gchar* root = umockdev_testbed_get_root_dir(m_testbed);
    // A null root gives an empty string; the returned copy is the caller's to g_free.
    std::string dir = root != nullptr ? root : "";
    g_free(root);
    return dir;
}
