#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testbed.h"

using UMockdevIoctlBase = struct _UMockdevIoctlBase;
using UMockdevIoctlClient = struct _UMockdevIoctlClient;

/// What a HID device tells about itself.
struct UsbHidIdentity {
    std::uint16_t vendorId = 0x1234;
    std::uint16_t productId = 0x5678;
    std::string manufacturer = "Tec Instruments";
    std::string product = "USB to Serial";
    std::string serial;  ///< empty: the device has no serial number string (the cable has none)
    /// false: a Bluetooth device (through uhid, as BlueZ adds one), with no USB parent.
    bool onUsb = true;
};

/// A USB HID device in the testbed, emulated the way the kernel presents one: a USB device
/// (idVendor, idProduct, manufacturer, product, serial when it has one, bcdDevice), its
/// interface, the HID device (HID_ID, HID_NAME, HID_UNIQ) and the hidraw node with its device
/// number in sysfs. The node answers what hidraw answers:
///   HIDIOCGRAWINFO (the bus and the IDs), HIDIOCGRDESCSIZE and HIDIOCGRDESC (the report
///   descriptor: 8 input, 8 output and 9 feature bytes, no report IDs), HIDIOCGRAWNAME
///   (manufacturer and product joined by a blank, as the kernel names a USB HID device),
///   HIDIOCGRAWPHYS, HIDIOCGRAWUNIQ (the serial), HIDIOCSFEATURE (recorded, its length
///   returned); other requests fail with ENOTTY. read() gives one queued input report per
///   call, without a report ID (the device does not number its reports), and EAGAIN when
///   none waits (the program opens nodes non-blocking). poll() on the node is readable
///   exactly while reports wait: umockdev does not pass poll() to the handler, so the node
///   is a pseudo-terminal that holds one byte while reports wait, and each read takes it.
///   Unplugged, reads fail with EIO and requests with ENODEV, as on a device gone from the
///   bus. All readers share one queue, where the kernel gives each open file its own.
///
/// As the meter's cable it sends meter packets, from the simulated meter, once a speed
/// feature report of 2400 baud arrived.
class EmulatedHidDevice {
public:
    using Report = std::vector<std::uint8_t>;
    using Clock = std::chrono::steady_clock;

    /// `number` tells devices of one testbed apart: USB port 1-<number>, node hidraw<number>.
    EmulatedHidDevice(Testbed& testbed, int number, UsbHidIdentity identity = {});
    ~EmulatedHidDevice();
    EmulatedHidDevice(const EmulatedHidDevice&) = delete;
    EmulatedHidDevice& operator=(const EmulatedHidDevice&) = delete;

    /// Adds the device to the testbed (one "add" uevent per sysfs device) and serves its node.
    void plugIn();
    /// As the kernel on an unplug: the node hangs up (a waiting reader sees its read fail),
    /// then "remove" uevents from the node up to the USB device, then the device leaves
    /// sysfs and /dev.
    void unplug();

    /// The node's permissions; a mode without read and write access makes open() fail with
    /// EACCES for a user other than root.
    void chmodNode(unsigned mode);

    /// From the next 2400-baud speed report on, sends `packets` packets of the simulated
    /// meter with `seed`, each as the cable's input reports.
    void sendMeterOnSpeedReport(std::uint64_t seed, int packets);
    /// Queues `packets` further packets of the running meter at once.
    void sendMorePackets(int packets);

    const std::string& node() const { return m_node; }
    const std::string& hidrawSyspath() const { return m_hidrawPath; }

    /// Feature reports written so far, report ID first, as the ioctl received them.
    std::vector<Report> featureReports() const;
    /// Input reports handed to readers so far.
    std::uint64_t reportsRead() const;
    /// Requests served so far (any ioctl, from any process).
    std::uint64_t requestsServed() const;
    /// Times the node was opened so far (any process).
    std::uint64_t opens() const;
    /// Input reports waiting to be read.
    std::size_t reportsWaiting() const;

    /// Waits, at most `limit`, until `done()` holds; `done` may call the accessors above.
    /// Wakes on every request, read and change of the device. False on timeout.
    template <typename Predicate>
    bool waitFor(Predicate done, std::chrono::milliseconds limit) const {
        const auto deadline = Clock::now() + limit;
        std::unique_lock lock(m_mutex);
        for (;;) {
            const std::uint64_t seen = m_generation;
            lock.unlock();
            if (done()) return true;
            lock.lock();
            if (!m_changed.wait_until(lock, deadline, [&] { return m_generation != seen; })) {
                lock.unlock();
                return done();
            }
        }
    }

private:
    static int onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static int onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static int onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static void onOpen(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    void serveIoctl(UMockdevIoctlClient* client);
    void serveRead(UMockdevIoctlClient* client);
    /// Lock held: queues the next packets' reports and makes the node readable.
    void queuePackets(int packets);
    /// The name the kernel gives the HID device (HID_NAME, HIDIOCGRAWNAME).
    std::string kernelName() const;
    /// Lock held: wakes the waiters.
    void changed();
    /// Lock held: keeps one byte in the node's terminal while reports wait, so poll() wakes.
    void signalReadable();

    Testbed& m_testbed;
    const UsbHidIdentity m_identity;
    const int m_number;
    const std::string m_usbPath;  // empty for a device not on USB
    const std::string m_hidPath;
    const std::string m_hidrawPath;
    const std::string m_node;
    UMockdevIoctlBase* m_handler = nullptr;
    int m_master = -1;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::uint64_t m_generation = 0;  // counts changes, so a waiter misses none
    bool m_present = false;
    std::deque<Report> m_queue;
    bool m_wakePending = false;
    std::vector<Report> m_features;
    std::uint64_t m_reportsRead = 0;
    std::uint64_t m_requests = 0;
    std::uint64_t m_opens = 0;
    struct Meter;
    std::unique_ptr<Meter> m_meter;
    int m_packetsOnSpeed = 0;
    std::uint64_t m_seed = 0;
};
