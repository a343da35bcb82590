/*
 * Implements the HID platform on Linux over hidraw nodes and libudev. Enumeration asks udev for
 * hidraw devices and identifies each one by its HID parent's sysfs path. HidrawHandle answers
 * attribute, string, descriptor and feature-report queries by hidraw ioctls and by the USB
 * parent's sysfs attributes. PollReadHandle waits with poll on the node and an eventfd, so
 * interrupt ends a waiting read at once. UdevHidMonitor listens for hidraw events on udev's
 * netlink socket and collapses a burst of them into one callback through a single-shot timer.
 */
#include "link/hid/linux_hid_platform.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "link/hid/hid_report_descriptor.h"
#include "link/hid/hid_strings.h"
#include "link/hid/hid_system_info.h"
#include "link/hid/hidraw_report.h"
#include "posix/unique_fd.h"

namespace {

// One deleter type for every udev object, chosen by overload on the pointer type.
struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
using UdevContext = std::shared_ptr<udev>;
using UdevDevice = std::unique_ptr<udev_device, UdevUnref>;

QString reasonFor(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// errno is read first, before any other call can change it.
HidError lastError() {
    const int error = errno;
    return {static_cast<std::uint32_t>(error), reasonFor(error)};
}

std::optional<std::vector<std::uint8_t>> readReportDescriptor(int fd) {
    int size = 0;
    // HID_MAX_DESCRIPTOR_SIZE bounds the value array of hidraw_report_descriptor, so a larger size
    // would not fit. Any failure gives nullopt, with errno left as the failing ioctl set it.
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        return std::nullopt;
    }
    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<std::uint32_t>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return std::nullopt;
    return std::vector<std::uint8_t>(descriptor.value, descriptor.value + size);
}

class PollReadHandle final : public HidReadHandle {
public:
    // If eventfd fails, m_wake holds a negative descriptor and every read fails with EMFILE.
    PollReadHandle(int fd, bool numbered)
        : m_fd(fd), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_numbered(numbered) {}

    HidReadResult read(std::span<std::uint8_t> buffer) override {
        HidReadResult result;
        if (m_wake.get() < 0) return failed(EMFILE);
        // Whether reports are numbered decides where in buffer the read lands and how much it may
        // take.
        const HidrawReadTarget target = hidrawReadTarget(buffer.size(), m_numbered);
        for (;;) {
            std::array<pollfd, 2> fds{{{m_fd.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}}};
            // No timeout: only data, a hang-up or the eventfd ends the wait.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return failed(errno);
            }
            // The wake descriptor is tested first, so a pending stop returns an empty result even
            // when a report is ready too.
            if (fds[1].revents != 0) return result;  // interrupted: a stop wins over data
            // POLLNVAL means the node's descriptor is not open.
            if ((fds[0].revents & POLLNVAL) != 0) return failed(EBADF);
            if (fds[0].revents == 0) continue;
            // Readable, or hung up (unplugged): the read tells which.
            const ssize_t n = ::read(m_fd.get(), buffer.data() + target.offset, target.capacity);
            if (n < 0) {
                // The descriptor is non-blocking, so data gone between poll and read gives EAGAIN,
                // and the loop polls again.
                if (errno == EINTR || errno == EAGAIN) continue;
                return failed(errno);
            }
            // End of file on a hung-up descriptor: the device is gone.
            if (n == 0 && (fds[0].revents & POLLHUP) != 0) return failed(EIO);
            result.kind = HidReadResult::Kind::Report;
            // completeHidrawReport turns the n bytes read into the report length handed back.
            result.bytes = completeHidrawReport(buffer, static_cast<std::size_t>(n), m_numbered);
            return result;
        }
    }

    void interrupt() override {
        const std::uint64_t one = 1;
        // Never reset: once interrupted, every later read returns at once.
        [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
    }

    // hidraw offers no control of the driver's input queue, so its size is unknown and cannot be
    // set.
    std::optional<std::uint32_t> numInputBuffers() override { return std::nullopt; }
    bool setNumInputBuffers(std::uint32_t) override { return false; }

private:
    static HidReadResult failed(int error) {
        HidReadResult result;
        result.kind = HidReadResult::Kind::Failed;
        result.error = static_cast<std::uint32_t>(error);
        return result;
    }

    UniqueFd m_fd;
    UniqueFd m_wake;
    bool m_numbered;
};

// Owns the node's descriptor. m_udev is declared before m_node, so the cached udev device is
// released before the context it came from.
class HidrawHandle final : public HidHandle {
public:
    HidrawHandle(int fd, std::string path, UdevContext udev)
        : m_fd(fd), m_path(std::move(path)), m_udev(std::move(udev)) {}

    std::optional<HidAttributes> attributes() override {
        hidraw_devinfo info{};
        if (::ioctl(m_fd.get(), HIDIOCGRAWINFO, &info) < 0) return std::nullopt;
        HidAttributes a;
        a.VendorID = static_cast<std::uint16_t>(info.vendor);
        a.ProductID = static_cast<std::uint16_t>(info.product);
        // bcdDevice is hex text in sysfs. For example, "0210" gives 0x0210, which is 528. Without
        // a USB parent, VersionNumber keeps its default.
        if (const char* version = usbAttribute("bcdDevice")) {
            a.VersionNumber = static_cast<std::uint16_t>(std::strtoul(version, nullptr, 16));
        }
        return a;
    }

    bool productString(HidStringBuffer& buffer) override {
        return systemString("product", HIDIOCGRAWNAME(kNameBytes), buffer);
    }
    bool serialNumberString(HidStringBuffer& buffer) override {
        return systemString("serial", HIDIOCGRAWUNIQ(kNameBytes), buffer);
    }
    // hidraw gives no access to string descriptor 0.
    HidLanguageTableQuery languageTable(HidStringBuffer&) override {
        return HidLanguageTableQuery::Withheld;
    }
    std::optional<std::vector<std::uint8_t>> reportDescriptor() override {
        return readReportDescriptor(m_fd.get());
    }
    bool setFeature(std::span<const std::uint8_t> report) override {
        if (report.empty()) return false;
        // HIDIOCSFEATURE takes a writable buffer of the whole report, the report ID byte included.
        std::vector<std::uint8_t> copy(report.begin(), report.end());  // the ioctl writes back
        return ::ioctl(m_fd.get(), HIDIOCSFEATURE(copy.size()), copy.data()) >= 0;
    }
    std::optional<std::uint32_t> numInputBuffers() override { return std::nullopt; }
    bool setNumInputBuffers(std::uint32_t) override { return false; }

private:
    static constexpr int kNameBytes = 256;

    /// The hidraw node's udev device: by the open descriptor's device number, else by the
    /// node's name. The number alone is not enough: where /dev and /sys disagree (a node made
    /// by hand, a container's own /dev, an emulated device) it leads nowhere or to another
    /// device, and the USB device's strings would be lost.
    udev_device* node() {
        // Cached once found. A failed lookup is not cached, so it is tried again on the next call.
        // Without a udev context there is none.
        if (m_node || !m_udev) return m_node.get();
        struct stat st {};
        if (::fstat(m_fd.get(), &st) == 0 && S_ISCHR(st.st_mode)) {
            m_node.reset(udev_device_new_from_devnum(m_udev.get(), 'c', st.st_rdev));
            // A lookup by device number is checked only for the hidraw subsystem; the number
            // already ties it to this node.
            if (m_node && !isHidrawNode(m_node.get(), nullptr)) m_node.reset();
        }
        if (!m_node) {
            const std::size_t slash = m_path.find_last_of('/');
            // For example, "/dev/hidraw3" gives the sysname "hidraw3", and a bare name is used as
            // it is. The result must then have exactly this path as its node.
            const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
            m_node.reset(
                udev_device_new_from_subsystem_sysname(m_udev.get(), "hidraw", name.c_str()));
            if (m_node && !isHidrawNode(m_node.get(), m_path.c_str())) m_node.reset();
        }
        return m_node.get();
    }
    /// A udev device of the hidraw subsystem, whose node is `path` when one is given.
    static bool isHidrawNode(udev_device* device, const char* path) {
        const char* subsystem = udev_device_get_subsystem(device);
        if (subsystem == nullptr || std::string_view(subsystem) != "hidraw") return false;
        if (path == nullptr) return true;
        const char* node = udev_device_get_devnode(device);
        return node != nullptr && std::string_view(node) == path;
    }
    udev_device* usbDevice() {
        // The parent belongs to the child in libudev and is released with m_node, so it is not
        // unreferenced here.
        udev_device* n = node();
        return n ? udev_device_get_parent_with_subsystem_devtype(n, "usb", "usb_device") : nullptr;
    }
    const char* usbAttribute(const char* name) {
        udev_device* usb = usbDevice();
        // The text stays valid while the cached node is alive.
        return usb ? udev_device_get_sysattr_value(usb, name) : nullptr;
    }
    /// A USB device's string attribute. Without a USB parent in udev, hidraw's own name or
    /// unique id, but only for a device on another bus (Bluetooth, I2C): there the name is
    /// the one the device announces. For a device on USB the name joins manufacturer and
    /// product, so it is no product string, and the string counts as absent.
    bool systemString(const char* usbName, unsigned long request, HidStringBuffer& buffer) {
        // With a USB parent, a missing sysfs attribute means no string at all; hidraw's own name
        // is not used then.
        if (usbDevice() != nullptr) {
            const char* text = usbAttribute(usbName);
            if (text == nullptr) return false;  // the device has no such string
            fillFromSystemText(text, buffer);
            return true;
        }
        hidraw_devinfo info{};
        // A failed query or a USB bus also means no string.
        if (::ioctl(m_fd.get(), HIDIOCGRAWINFO, &info) < 0 || info.bustype == BUS_USB) {
            return false;
        }
        std::array<char, kNameBytes> text{};
        const int n = ::ioctl(m_fd.get(), request, text.data());
        // A failed ioctl, or an empty name or unique id, counts as absent.
        if (n <= 0 || text[0] == '\0') return false;
        fillFromSystemText(std::string_view(text.data(), static_cast<std::size_t>(n)), buffer);
        return true;
    }

    UniqueFd m_fd;
    std::string m_path;
    UdevContext m_udev;
    UdevDevice m_node;
};

/// Names and IDs from sysfs, readable without access to the node: the USB device's product
/// string and IDs, else the IDs of the HID device's HID_ID.
HidSystemInfo systemInfo(udev_device* node, udev_device* hid) {
    HidSystemInfo info;
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device")) {
        if (const char* product = udev_device_get_sysattr_value(usb, "product")) {
            info.product = sysfsText(product);
        }
        const char* vendorId = udev_device_get_sysattr_value(usb, "idVendor");
        const char* productId = udev_device_get_sysattr_value(usb, "idProduct");
        const auto vendor = vendorId ? usbIdFromSysfs(vendorId) : std::nullopt;
        const auto product = productId ? usbIdFromSysfs(productId) : std::nullopt;
        if (vendor && product) {
            info.vendorId = *vendor;
            info.productId = *product;
            return info;
        }
    }
    const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    if (const auto ids = hidId ? idsFromHidId(hidId) : std::nullopt) {
        info.vendorId = ids->first;
        info.productId = ids->second;
    }
    return info;
}

class LinuxHidPlatform final : public HidPlatform {
public:
    LinuxHidPlatform() : m_udev(udev_new(), [](udev* u) { UdevUnref{}(u); }) {
        // A shared_ptr built with a deleter calls it even on a null pointer. The reset drops that
        // control block, and available() reports false.
        if (!m_udev.get()) m_udev.reset();
    }

    bool available() const override { return m_udev != nullptr; }

    std::vector<HidInterface> enumerate() override {
        std::vector<HidInterface> list;
        if (!m_udev) return list;
        const std::unique_ptr<udev_enumerate, UdevUnref> scan(udev_enumerate_new(m_udev.get()));
        // Any failure to set up the scan gives an empty list rather than an error.
        if (!scan || udev_enumerate_add_match_subsystem(scan.get(), "hidraw") < 0 ||
            udev_enumerate_scan_devices(scan.get()) < 0) {
            return list;
        }
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
            // Released at the end of each pass. identity and node are copied into the record's
            // strings, and systemInfo runs while the device is still held.
            const UdevDevice device(
                udev_device_new_from_syspath(m_udev.get(), udev_list_entry_get_name(entry)));
            if (!device) continue;
            const char* node = udev_device_get_devnode(device.get());
            if (node == nullptr) continue;
            udev_device* hid =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
            // The HID parent's sysfs path stays the same while the device is plugged in, even when
            // its hidraw node number changes. Without such a parent, the node's own path is used.
            const char* identity = udev_device_get_syspath(hid != nullptr ? hid : device.get());
            list.push_back({identity, node, systemInfo(device.get(), hid)});
        }
        return list;
    }

    HidOpenResult<std::unique_ptr<HidHandle>> open(const std::string& path,
                                                   HidAccess access) override {
        const int flags =
            (access == HidAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0) return {nullptr, lastError()};
        return {std::make_unique<HidrawHandle>(fd, path, m_udev), {}};
    }

    // Opened read-only. The report descriptor is parsed here only to learn whether reports carry
    // an ID byte, which the poll reader needs.
    HidOpenResult<std::shared_ptr<HidReadHandle>> openForReading(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return {nullptr, lastError()};
        const auto descriptor = readReportDescriptor(fd);
        const auto layout = descriptor ? parseReportDescriptor(*descriptor) : std::nullopt;
        if (!layout) {
            // errno is captured before close, which could overwrite it. EIO is reported when errno
            // holds 0.
            const HidError error = lastError();
            ::close(fd);
            return {nullptr, error.code != 0 ? error : HidError{EIO, reasonFor(EIO)}};
        }
        // The read handle owns the descriptor from here on.
        return {makePollReadHandle(fd, layout->numbered), {}};
    }

    QString errorText(std::uint32_t code) const override {
        return reasonFor(static_cast<int>(code));
    }

private:
    UdevContext m_udev;
};

class UdevHidMonitor final : public HidDeviceMonitor {
public:
    // Several nodes of one device and their parents arrive within a few milliseconds.
    static constexpr int kSettleMs = 50;

    UdevHidMonitor() {
        m_settle.setSingleShot(true);
        m_settle.setInterval(kSettleMs);
        // The timer is the connection's context, so the connection ends with the timer.
        QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] {
            if (m_onChange) m_onChange();
        });
    }

    void start(std::function<void()> onChange) override {
        // A second start replaces the first watch.
        stop();
        m_onChange = std::move(onChange);
        // A context of the monitor's own, separate from the platform's.
        m_udev.reset(udev_new());
        if (!m_udev) return;
        // The "udev" source delivers events after udev has processed them, and the filter keeps
        // only hidraw nodes. On any failure there is no notifier, and the callback is never
        // called.
        m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
        if (!m_monitor ||
            udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "hidraw", nullptr) <
                0 ||
            udev_monitor_enable_receiving(m_monitor.get()) < 0) {
            m_monitor.reset();
            return;
        }
        // Activation arrives through the Qt event loop, so the callback runs on the thread of that
        // loop.
        m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor.get()),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { drain(); });
    }

    void stop() override {
        // The notifier goes first, so no activation can reach drain after the monitor is freed.
        // The timer is stopped and the callback cleared, so a pending settle does nothing.
        m_notifier.reset();
        m_monitor.reset();
        m_udev.reset();
        m_settle.stop();
        m_onChange = {};
    }

    ~UdevHidMonitor() override { stop(); }
    UdevHidMonitor(const UdevHidMonitor&) = delete;
    UdevHidMonitor& operator=(const UdevHidMonitor&) = delete;

private:
    void drain() {
        bool any = false;
        // The events themselves are discarded; each one only means a rescan is due. Reading them
        // all empties the socket, so the notifier does not fire again for the same events.
        while (udev_device* device = udev_monitor_receive_device(m_monitor.get())) {
            udev_device_unref(device);
            any = true;
        }
        // A running timer is not restarted, so the callback comes 50 ms after the first event of a
        // burst. For example, events at 0, 10 and 30 ms give one callback at 50 ms.
        if (any && !m_settle.isActive()) m_settle.start();
    }

    std::function<void()> m_onChange;
    std::unique_ptr<udev, UdevUnref> m_udev;
    std::unique_ptr<udev_monitor, UdevUnref> m_monitor;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_settle;
};

}  // namespace

std::unique_ptr<HidPlatform> makeLinuxHidPlatform() {
    return std::make_unique<LinuxHidPlatform>();
}

std::unique_ptr<HidDeviceMonitor> makeUdevHidMonitor() {
    return std::make_unique<UdevHidMonitor>();
}

// The handle takes ownership of fd. numbered tells it whether reports carry a report ID byte.
std::shared_ptr<HidReadHandle> makePollReadHandle(int fd, bool numbered) {
    return std::make_shared<PollReadHandle>(fd, numbered);
}
