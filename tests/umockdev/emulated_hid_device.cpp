/*
 * Emulates a hidraw device inside a umockdev testbed. plugIn() writes the sysfs and udev records
 * of the device chain into the testbed and attaches a handler whose signals route the node's
 * ioctl, read, write and open calls to serveIoctl, serveRead, onWrite and onOpen. All mutable
 * state is guarded by m_mutex, and each change bumps a generation counter and notifies waiters
 * through changed(). Input reports come from a MeterSimulator created when a feature report asks
 * for 2400 baud. They wait in a queue shared by all readers, and one byte kept in the node's
 * pseudo-terminal makes poll() report readability while the queue is not empty. unplug() clears
 * the queue, wakes readers, then sends remove uevents and removes the device from the testbed.
 */
#include "emulated_hid_device.h"

#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "sim/sim_scenario.h"

namespace {

// Vendor page; 8 input, 8 output and 9 feature bytes (the speed report), no report IDs.
const std::vector<std::uint8_t> kReportDescriptor = {
    0x06, 0x00, 0xFF,  // usage page: vendor defined
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection: application
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x08,        //   report count 8
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input: data, variable, absolute
    0x95, 0x08,        //   report count 8
    0x09, 0x01,        //   usage 1
    0x91, 0x02,        //   output: data, variable, absolute
    0x95, 0x09,        //   report count 9
    0x09, 0x01,        //   usage 1
    0xB1, 0x02,        //   feature: data, variable, absolute
    0xC0,              // end collection
};

// The baud rate a speed feature report must carry, in bytes 1 to 4 little-endian, before the meter
// starts sending.
constexpr int kMeterBaud = 2400;
// Major device number written into the hidraw node's MAJOR and dev records; the minor is the
// device number.
constexpr int kHidrawMajor = 241;

// Four lowercase hex digits, as sysfs shows idVendor and idProduct: 0x46D gives "046d".
std::string hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Eight uppercase hex digits, as in HID_ID; the sysfs directory name keeps the last four: 0x1234
// gives "00001234", then "1234".
std::string hex8(std::uint16_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

/// The request without its size field: the variable-length hidraw requests carry the
/// caller's buffer size there.
unsigned long withoutSize(unsigned long request) {
    // Clearing the _IOC_SIZE bits lets one comparison match a request whatever buffer length the
    // caller encoded: HIDIOCGRAWNAME(256) and HIDIOCGRAWNAME(0) become equal.
    return request & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT);
}

/// The report lines of the simulated meter ("00 F3 2B ..."), each without its report ID.
std::vector<EmulatedHidDevice::Report> reportsFromLines(const std::string& lines) {
    std::vector<EmulatedHidDevice::Report> reports;
    std::istringstream in(lines);
    std::string line;
    // Each line is split on whitespace and read as hex bytes; a line needs at least two bytes, the
    // ID and some data, or a logic_error is thrown.
    while (std::getline(in, line)) {
        std::istringstream bytes(line);
        EmulatedHidDevice::Report report;
        unsigned value = 0;
        while (bytes >> std::hex >> value)
            report.push_back(static_cast<std::uint8_t>(value));
        if (report.size() < 2) throw std::logic_error("short report line: " + line);
        report.erase(report.begin());  // report ID 0: hidraw leaves it out
        reports.push_back(std::move(report));
    }
    return reports;
}

/// Copies a string into the caller's buffer as hidraw does: with its zero byte, cut to the
/// buffer (then without one); returns the bytes copied.
long copyName(UMockdevIoctlData* arg, const std::string& text, unsigned long request) {
    // The copy is the text with its terminator, limited by the size encoded in the request: "USB
    // to Serial" copies 14 bytes into a 256-byte buffer, but only 5 bytes and no terminator into a
    // 5-byte one.
    const std::size_t wanted =
        std::min(text.size() + 1, static_cast<std::size_t>(_IOC_SIZE(request)));
    // Resolving maps the caller's buffer into this process; failure becomes EFAULT, as for a bad
    // user pointer.
    UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, wanted, nullptr);
    if (out == nullptr) return -EFAULT;
    std::memcpy(out->data, text.c_str(), wanted);
    return static_cast<long>(wanted);
}

}  // namespace

// Holds the simulator behind a pointer the header only forward-declares; serveIoctl() creates it
// at most once per device.
struct EmulatedHidDevice::Meter {
    explicit Meter(std::uint64_t seed) : simulator(seed) {}
    MeterSimulator simulator;
};

// The sysfs paths are fixed here from the number and identity. Number 1 with the default identity
// gives the HID path .../usb1/1-1/1-1:1.0/0003:1234:5678.0001 and the node /dev/hidraw1. A device
// not on USB sits under the uhid directory with bus 0005 and an empty USB path.
EmulatedHidDevice::EmulatedHidDevice(Testbed& testbed, int number, UsbHidIdentity identity)
    : m_testbed(testbed),
      m_identity(std::move(identity)),
      m_number(number),
      m_usbPath(m_identity.onUsb
                    ? "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(number)
                    : std::string()),
      m_hidPath((m_identity.onUsb ? m_usbPath + "/1-" + std::to_string(number) + ":1.0/0003:"
                                  : std::string("/devices/virtual/misc/uhid/0005:")) +
                hex8(m_identity.vendorId).substr(4) + ":" + hex8(m_identity.productId).substr(4) +
                "." + hex8(static_cast<std::uint16_t>(number)).substr(4)),
      m_hidrawPath(m_hidPath + "/hidraw/hidraw" + std::to_string(number)),
      m_node("/dev/hidraw" + std::to_string(number)) {}

// A plugged device is unplugged first; the handler is detached from the node before its reference
// is dropped, so no signal reaches this object after destruction.
EmulatedHidDevice::~EmulatedHidDevice() {
    if (m_present) unplug();
    if (m_handler != nullptr) {
        umockdev_testbed_detach_ioctl(m_testbed.get(), m_node.c_str(), nullptr);
        g_object_unref(m_handler);
    }
}

void EmulatedHidDevice::plugIn() {
    const std::string n = std::to_string(m_number);
    const std::string vid = hex4(m_identity.vendorId);
    const std::string pid = hex4(m_identity.productId);
    // The USB interface directory is the HID path minus its last component.
    const std::string interfacePath = m_hidPath.substr(0, m_hidPath.rfind('/'));
    std::ostringstream d;
    // Records are written parent first, one paragraph per device separated by a blank line; a
    // device not on USB gets only the HID and hidraw paragraphs.
    if (m_identity.onUsb) {
        d << "P: " << m_usbPath << "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
          << "E: ID_VENDOR_ID=" << vid << "\nE: ID_MODEL_ID=" << pid << "\nA: idVendor=" << vid
          << "\nA: idProduct=" << pid << "\nA: bcdDevice=0100\n";
        // Empty strings are left out, so a device without that string has no such attribute at
        // all.
        if (!m_identity.manufacturer.empty())
            d << "A: manufacturer=" << m_identity.manufacturer << "\n";
        if (!m_identity.product.empty()) d << "A: product=" << m_identity.product << "\n";
        if (!m_identity.serial.empty()) d << "A: serial=" << m_identity.serial << "\n";
        d << "A: busnum=1\nA: devnum=" << n << "\n\n";
        d << "P: " << interfacePath << "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
          << "E: DRIVER=usbhid\nA: bInterfaceClass=03\nA: bInterfaceNumber=00\n\n";
    }
    d << "P: " << m_hidPath << "\nE: SUBSYSTEM=hid\nE: DRIVER=hid-generic\nE: HID_ID="
      << (m_identity.onUsb ? "0003:" : "0005:") << hex8(m_identity.vendorId) << ":"
      << hex8(m_identity.productId) << "\nE: HID_NAME=" << kernelName()
      << "\nE: HID_UNIQ=" << m_identity.serial << "\n\n";
    // The N: line has no contents, which makes the testbed back the node with a pseudo-terminal
    // whose master end masterFd() returns below.
    d << "P: " << m_hidrawPath << "\nN: hidraw" << n
      << "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=" << m_node << "\nE: MAJOR=" << kHidrawMajor
      << "\nE: MINOR=" << n << "\nA: dev=" << kHidrawMajor << ":" << n << "\n";
    m_testbed.add(d.str());

    const int master = m_testbed.masterFd(m_node);
    // Without the terminal there is no way to make poll() wake, so plugging in fails.
    if (master < 0) throw std::runtime_error("no terminal behind " + m_node);
    // The wake bytes must reach the node as they are, one at a time, without echo.
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);

    // The handler is made and attached only on the first plug-in; a later plugIn() after unplug()
    // reuses it.
    if (m_handler == nullptr) {
        m_handler = umockdev_ioctl_base_new();
        g_signal_connect(m_handler, "handle-ioctl", reinterpret_cast<GCallback>(&onIoctl), this);
        g_signal_connect(m_handler, "handle-read", reinterpret_cast<GCallback>(&onRead), this);
        g_signal_connect(m_handler, "handle-write", reinterpret_cast<GCallback>(&onWrite), this);
        g_signal_connect(m_handler, "client-connected", reinterpret_cast<GCallback>(&onOpen), this);
        GError* error = nullptr;
        // On failure, GLib's message is used when there is one, and the GError is freed before
        // throwing.
        if (!umockdev_testbed_attach_ioctl(m_testbed.get(), m_node.c_str(), m_handler, &error)) {
            const std::string message = error != nullptr ? error->message : "refused";
            if (error != nullptr) g_error_free(error);
            throw std::runtime_error("cannot serve " + m_node + ": " + message);
        }
    }
    // m_master and m_present change under the lock because the handler callbacks and waitFor()
    // read them under the same lock.
    const std::lock_guard lock(m_mutex);
    m_master = master;
    m_present = true;
    changed();
}

void EmulatedHidDevice::unplug() {
    {
        const std::lock_guard lock(m_mutex);
        // A second unplug returns at once, without further uevents.
        if (!m_present) return;
        m_present = false;
        m_queue.clear();
        // hidraw wakes its readers on a disconnect; their reads then fail.
        m_wakePending = false;
        // With m_wakePending cleared, signalReadable() writes a fresh byte, so a reader blocked in
        // poll() wakes and its read then fails with EIO.
        signalReadable();
        m_master = -1;  // the testbed closes it with the node
        changed();
    }
    // The kernel announces the removal from the node up to the USB device.
    std::vector<std::string> gone = {m_hidrawPath, m_hidPath};
    if (m_identity.onUsb) {
        gone.push_back(m_hidPath.substr(0, m_hidPath.rfind('/')));
        gone.push_back(m_usbPath);
    }
    for (const std::string& path : gone)
        m_testbed.uevent("/sys" + path, "remove");
    // Removing the topmost path, the USB device or the HID device when not on USB, takes every
    // device below it.
    m_testbed.remove("/sys" + gone.back());
}

void EmulatedHidDevice::chmodNode(unsigned mode) {
    const std::string path = m_testbed.rootDir() + m_node;
    char target[256] = {};
    // The node is a link to its pseudo-terminal; the terminal's own mode is what counts.
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    // If readlink fails or the node is not a link, the node path itself gets the mode.
    const std::string file = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : path;
    if (::chmod(file.c_str(), mode) != 0) throw std::runtime_error("cannot chmod " + file);
}

// Only stores the request; serveIoctl() starts the meter when a matching speed report arrives.
void EmulatedHidDevice::sendMeterOnSpeedReport(std::uint64_t seed, int packets) {
    const std::lock_guard lock(m_mutex);
    m_seed = seed;
    m_packetsOnSpeed = packets;
}

void EmulatedHidDevice::sendMorePackets(int packets) {
    const std::lock_guard lock(m_mutex);
    // Before the meter has started, this does nothing.
    if (m_meter) queuePackets(packets);
}

std::vector<EmulatedHidDevice::Report> EmulatedHidDevice::featureReports() const {
    const std::lock_guard lock(m_mutex);
    return m_features;
}

std::uint64_t EmulatedHidDevice::reportsRead() const {
    const std::lock_guard lock(m_mutex);
    return m_reportsRead;
}

std::uint64_t EmulatedHidDevice::requestsServed() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

std::uint64_t EmulatedHidDevice::opens() const {
    const std::lock_guard lock(m_mutex);
    return m_opens;
}

std::size_t EmulatedHidDevice::reportsWaiting() const {
    const std::lock_guard lock(m_mutex);
    return m_queue.size();
}

// Returning TRUE tells umockdev this handler answers the call; every path of serveIoctl()
// completes the client.
int EmulatedHidDevice::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    static_cast<EmulatedHidDevice*>(self)->serveIoctl(client);
    return TRUE;
}

int EmulatedHidDevice::onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    static_cast<EmulatedHidDevice*>(self)->serveRead(client);
    return TRUE;
}

void EmulatedHidDevice::onOpen(UMockdevIoctlBase*, UMockdevIoctlClient*, void* self) {
    auto* device = static_cast<EmulatedHidDevice*>(self);
    const std::lock_guard lock(device->m_mutex);
    ++device->m_opens;
    device->changed();
}

// Writes are accepted in full while the device is present, returning the written length, and fail
// with ENODEV after an unplug.
int EmulatedHidDevice::onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    // Output reports: the cable has none that matter; hidraw takes them whole.
    auto* device = static_cast<EmulatedHidDevice*>(self);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const std::lock_guard lock(device->m_mutex);
    if (!device->m_present) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    } else {
        umockdev_ioctl_client_complete(client, arg->data_len, 0);
    }
    return TRUE;
}

void EmulatedHidDevice::serveIoctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // The request counter rises before the presence check, so requests to an unplugged node still
    // count and wake waitFor().
    std::unique_lock lock(m_mutex);
    ++m_requests;
    changed();
    if (!m_present) {
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    // Requests not matched below keep ENOTTY.
    long result = -ENOTTY;
    if (request == HIDIOCGRAWINFO) {
        UMockdevIoctlData* out =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_devinfo), nullptr);
        if (out == nullptr) {
            result = -EFAULT;
        } else {
            hidraw_devinfo info{};
            // vendor and product are signed 16-bit fields in hidraw_devinfo; the cast keeps the
            // bit pattern, so 0xC077 reads back as C077 when taken unsigned.
            info.bustype = m_identity.onUsb ? BUS_USB : BUS_BLUETOOTH;
            info.vendor = static_cast<__s16>(m_identity.vendorId);
            info.product = static_cast<__s16>(m_identity.productId);
            std::memcpy(out->data, &info, sizeof info);
            result = 0;
        }
    } else if (request == HIDIOCGRDESCSIZE) {
        UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
        const int size = static_cast<int>(kReportDescriptor.size());
        if (out != nullptr) std::memcpy(out->data, &size, sizeof size);
        result = out != nullptr ? 0 : -EFAULT;
    } else if (request == HIDIOCGRDESC) {
        UMockdevIoctlData* out =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), nullptr);
        std::uint32_t size = 0;
        if (out == nullptr) {
            result = -EFAULT;
        } else if (std::memcpy(&size, out->data, sizeof size); size > HID_MAX_DESCRIPTOR_SIZE - 1) {
            result = -EINVAL;
        } else {
            const std::size_t copied = std::min<std::size_t>(size, kReportDescriptor.size());
            std::memcpy(out->data + offsetof(hidraw_report_descriptor, value),
                        kReportDescriptor.data(), copied);
            result = 0;
        }
    } else if (withoutSize(request) == withoutSize(HIDIOCGRAWNAME(0))) {
        result = copyName(arg, kernelName(), request);
    } else if (withoutSize(request) == withoutSize(HIDIOCGRAWUNIQ(0))) {
        result = copyName(arg, m_identity.serial, request);
    } else if (withoutSize(request) == withoutSize(HIDIOCGRAWPHYS(0))) {
        // The port comes from the device number: device 1 answers usb-0000:00:14.0-1/input0.
        result = copyName(arg, "usb-0000:00:14.0-" + std::to_string(m_number) + "/input0", request);
    } else if (withoutSize(request) == withoutSize(HIDIOCSFEATURE(0))) {
        // A feature write shorter than two bytes, the ID plus one data byte, is refused with
        // EINVAL.
        const std::size_t length = _IOC_SIZE(request);
        UMockdevIoctlData* in =
            length >= 2 ? umockdev_ioctl_data_resolve(arg, 0, length, nullptr) : nullptr;
        if (in == nullptr) {
            result = -EINVAL;
        } else {
            Report report(in->data, in->data + length);
            // Bytes 1 to 4 after the report ID are read as a little-endian baud rate: 2400 arrives
            // as 0x60 0x09 0x00 0x00.
            const int baud = report.size() >= 5
                                 ? report[1] | report[2] << 8 | report[3] << 16 | report[4] << 24
                                 : 0;
            // Every feature report is recorded for featureReports(), whatever its contents.
            m_features.push_back(std::move(report));
            // The meter starts only once: a later 2400-baud report neither restarts it nor queues
            // more packets, and nothing starts while sendMeterOnSpeedReport() has asked for no
            // packets.
            if (baud == kMeterBaud && m_packetsOnSpeed > 0 && !m_meter) {
                m_meter = std::make_unique<Meter>(m_seed);
                queuePackets(m_packetsOnSpeed);
            }
            // Success returns the report length, as hidraw does for HIDIOCSFEATURE.
            result = static_cast<long>(length);
        }
    }
    changed();
    lock.unlock();
    // Negative results carry an errno, passed to the caller as -1 with that error.
    if (result < 0) {
        umockdev_ioctl_client_complete(client, -1, static_cast<int>(-result));
    } else {
        umockdev_ioctl_client_complete(client, result, 0);
    }
}

void EmulatedHidDevice::serveRead(UMockdevIoctlClient* client) {
    // The reader's own read of the node takes the wake byte that made poll() return.
    int error = 0;
    // The caller's read runs on the real pseudo-terminal first; any byte it took was the wake
    // byte, so the pending flag is cleared and signalReadable() may write another.
    const int taken = umockdev_ioctl_client_execute(client, &error, nullptr);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::unique_lock lock(m_mutex);
    if (taken > 0) m_wakePending = false;
    if (!m_present) {
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, EIO);
        return;
    }
    if (m_queue.empty()) {
        // The node is opened non-blocking: nothing waits, so the read says so.
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    const Report report = std::move(m_queue.front());
    m_queue.pop_front();
    // A report longer than the caller's buffer is cut: an 8-byte report read into a 4-byte buffer
    // yields 4 bytes, and the rest is dropped with the report.
    const std::size_t copied = std::min(report.size(), static_cast<std::size_t>(arg->data_len));
    std::memcpy(arg->data, report.data(), copied);
    ++m_reportsRead;
    // The wake byte was just consumed, so another is written while reports remain; an emptied
    // queue leaves the node unreadable.
    if (!m_queue.empty()) signalReadable();
    changed();
    lock.unlock();
    umockdev_ioctl_client_complete(client, static_cast<long>(copied), 0);
}

// Each simulator packet becomes one or more report lines; all reports are appended in order, and
// then a single wake byte covers them.
void EmulatedHidDevice::queuePackets(int packets) {
    for (int i = 0; i < packets; ++i) {
        const SimPacket packet = m_meter->simulator.next();
        for (Report& report : reportsFromLines(m_meter->simulator.hidReportLines(packet)))
            m_queue.push_back(std::move(report));
    }
    signalReadable();
    changed();
}

void EmulatedHidDevice::signalReadable() {
    // At most one byte waits in the terminal, and none is written before plug-in or after unplug,
    // when m_master is -1. A failed write leaves the flag clear, so the next call tries again.
    if (m_wakePending || m_master < 0) return;
    const char wake = 'r';
    m_wakePending = ::write(m_master, &wake, 1) == 1;
}

void EmulatedHidDevice::changed() {
    // The counter lets waitFor() tell a real change from a spurious wake-up.
    ++m_generation;
    m_changed.notify_all();
}

std::string EmulatedHidDevice::kernelName() const {
    // As usbhid names a device: manufacturer and product joined, else what there is.
    if (m_identity.manufacturer.empty()) return m_identity.product;
    if (m_identity.product.empty()) return m_identity.manufacturer;
    return m_identity.manufacturer + " " + m_identity.product;
}
