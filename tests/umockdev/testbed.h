#pragma once

#include <string>

using UMockdevTestbed = struct _UMockdevTestbed;

/// An emulated sysfs, udev database and /dev (umockdev), for the life of the object.
///
/// The process and its children see it instead of the machine's own devices only when they
/// run under umockdev's preload library; the suites are started through the wrapper script
/// beside them, and isActive() tells whether that happened. Children inherit the testbed
/// through the environment (UMOCKDEV_DIR), so a child process lists the emulated devices.
class Testbed {
public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    /// Whether this process runs under the preload library.
    static bool isActive();

    /// Adds devices from umockdev's text description ("P:", "E:", "A:", "N:" lines; one
    /// paragraph per device). An "N:" line without contents makes the node a pseudo-terminal
    /// whose other end masterFd() gives. Each device added sends an "add" uevent.
    void add(const std::string& description);
    /// Removes a device and all below it from sysfs and /dev; sends no uevent.
    void remove(const std::string& syspath);
    /// Sends a uevent ("add", "remove", "change") for a device, as the kernel would.
    void uevent(const std::string& syspath, const char* action);
    /// The testbed's end of a pseudo-terminal node ("/dev/hidraw0"); -1 when there is none.
    /// Owned by the testbed.
    int masterFd(const std::string& devnode);
    /// The testbed's root folder (its dev/, sys/ and ioctl/ are below it).
    std::string rootDir() const;

    UMockdevTestbed* get() const { return m_testbed; }

private:
    UMockdevTestbed* m_testbed;
};
