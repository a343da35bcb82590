/*
 * Keeps the program's list of HID devices and reconciles it with the system at each device change.
 * The constructor scans once and, when the platform is available, has the monitor call
 * DeviceChange, which rescans, drops or keeps devices that vanished, appends new ones and raises
 * the arrival, removal and change handlers. CheckOutAt hands a list entry to a borrower's
 * unique_ptr while the raw pointer stays listed; the device's destructor later calls checkIn,
 * which swaps a fresh object into the same slot. Handlers may release devices mid-call, so every
 * loop rechecks indices and tests a device's lifetime token before touching it again.
 */
#include "link/hid/hid_device_controller.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// The one process-wide count the controller's contract asks for.
std::atomic<int> g_controllers{0};

}  // namespace

// The count is raised before it is tested, so two controllers built at once cannot both see zero.
// When this constructor throws, its destructor never runs, so the increment is undone by hand.
// Because the member is declared first, a later throw in the controller's constructor still runs
// this destructor.
THidDeviceController::Instance::Instance() {
    if (g_controllers.fetch_add(1) + 1 > 1) {
        g_controllers.fetch_sub(1);
        throw EControllerError(kOnlyOneController);
    }
}

THidDeviceController::Instance::~Instance() {
    g_controllers.fetch_sub(1);
}

// ScanDevices hands back owners; the list keeps raw pointers and owns them from here on, all
// counted as checked in. The monitor's callback captures this, which is why the destructor stops
// the monitor before the list is torn down.
THidDeviceController::THidDeviceController(HidPlatform& platform, HidDeviceMonitor& monitor)
    : m_platform(platform), m_monitor(monitor) {
    auto found = ScanDevices();
    m_DeviceList.reserve(found.size());
    for (auto& device : found)
        m_DeviceList.push_back(device.release());
    m_CheckedInCount = static_cast<std::int32_t>(m_DeviceList.size());
    if (m_platform.available()) {
        m_monitor.start([this] { DeviceChange(); });
        m_watching = true;
    }
}

// The change and enumerate handlers are cleared first, so nothing in the teardown reaches them.
THidDeviceController::~THidDeviceController() {
    m_OnDeviceChange = {};
    m_OnEnumerate = {};
    // Through the setter, so devices carrying it are not called back during the teardown.
    setOnDeviceUnplug({});
    // Stopped before the devices are touched, so no DeviceChange can run into a half-dismantled
    // list.
    if (m_watching) m_monitor.stop();
    // The list is emptied before any device is handled, so nothing done below can find an entry in
    // it.
    const std::vector<THidDevice*> devices = std::exchange(m_DeviceList, {});
    for (THidDevice* device : devices) {
        // Once homeless, a deleted device's destructor does not call checkIn on this controller,
        // and a checked-out one's later release never does either.
        device->leaveHome();
        if (device->CheckedOut()) {
            device->MarkUnplugged();
        } else {
            delete device;  // NOLINT(cppcoreguidelines-owning-memory): the list owns it
        }
    }
}

// Throws EControllerError from the device constructor when the interface cannot be opened or
// identified. Each new device gets this controller as its home and the current data-error handler.
std::unique_ptr<THidDevice> THidDeviceController::makeDevice(std::unique_ptr<THidPnPInfo> pnpInfo,
                                                             THidDataEvent dataHandler,
                                                             THidPlugEvent unplugHandler) {
    auto device = std::make_unique<THidDevice>(m_platform, std::move(pnpInfo), home(),
                                               std::move(dataHandler), std::move(unplugHandler));
    device->setDataErrorHandler(m_OnDeviceDataError);
    return device;
}

// On an unavailable platform, returns empty and leaves the previous unopened list as it was.
std::vector<std::unique_ptr<THidDevice>> THidDeviceController::ScanDevices() {
    std::vector<std::unique_ptr<THidDevice>> found;
    if (!m_platform.available()) return found;
    m_unopened.clear();
    for (HidInterface& iface : m_platform.enumerate()) {
        // Copied before the move into the PnP record, so a device that fails to open can still be
        // recorded as unopened.
        const HidInterface copy = iface;
        try {
            found.push_back(makeDevice(std::make_unique<THidPnPInfo>(std::move(iface)),
                                       m_OnDeviceData, m_OnDeviceUnplug));
        } catch (const EControllerError& e) {
            m_unopened.push_back({copy, e.what(), e.platformError(), e.reason()});
        }
    }
    return found;
}

// Enumerating is set for the call, so the device counts as usable and can open handles while
// checked in. The weak token expires if the handler released the device; the device is then not
// touched again and false is returned.
template <typename Call>
bool THidDeviceController::raiseFor(THidDevice& device, Call&& call) {
    const std::weak_ptr<const void> alive = device.lifetime();
    device.setEnumerating(true);
    std::forward<Call>(call)();
    if (alive.expired()) return false;
    device.setEnumerating(false);
    return true;
}

void THidDeviceController::raisePlug(const THidPlugEvent& handler, THidDevice& device) {
    if (!handler) return;
    // A copy, so the call survives a handler that replaces itself through a setter.
    const THidPlugEvent call = handler;
    raiseFor(device, [&] { call(device); });
}

void THidDeviceController::DeviceChange() {
    bool changed = false;
    std::vector<std::unique_ptr<THidDevice>> fresh = ScanDevices();
    const auto inFresh = [&fresh](const THidDevice& d) {
        return std::any_of(fresh.begin(), fresh.end(), [&d](const auto& f) {
            return f->PnPInfo().DeviceInstance() == d.PnPInfo().DeviceInstance();
        });
    };

    // Handlers may release devices and so shorten the list: indices are checked each time,
    // and a device is touched after a call only while it still exists.
    for (std::size_t k = m_DeviceList.size(); k-- > 0;) {
        // An earlier handler may have shortened the list below k.
        if (k >= m_DeviceList.size()) continue;
        THidDevice* device = m_DeviceList[k];
        // Only a device that is plugged in and whose identity the new scan still finds is kept as
        // it is. Anything else counts as a change.
        if (device->PluggedIn() && inFresh(*device)) continue;
        changed = true;
        const std::weak_ptr<const void> alive = device->lifetime();
        device->MarkUnplugged();
        if (!alive.expired()) raisePlug(m_OnRemoval, *device);
        // A checked-out device stays listed, owned by its borrower. A checked-in one is dropped
        // here.
        if (alive.expired() || device->CheckedOut()) continue;
        // Looked up again, because the handler may have moved entries.
        const auto at = std::find(m_DeviceList.begin(), m_DeviceList.end(), device);
        // Erased before the delete, so the destructor's checkIn finds no entry and returns without
        // making a fresh object.
        if (at != m_DeviceList.end()) m_DeviceList.erase(at);
        delete device;  // NOLINT(cppcoreguidelines-owning-memory): the list owned it
    }

    // A scanned device counts as already listed only when a plugged-in entry has its identity. A
    // replugged device whose old entry is an unplugged checked-out object therefore gets a new
    // entry.
    const auto listed = [this](const THidDevice& f) {
        return std::any_of(m_DeviceList.begin(), m_DeviceList.end(), [&f](const THidDevice* d) {
            return d->PluggedIn() && d->PnPInfo().DeviceInstance() == f.PnPInfo().DeviceInstance();
        });
    };
    for (auto& f : fresh) {
        if (!listed(*f)) continue;
        // Homeless before it is destroyed, so its destructor does not go through checkIn.
        f->leaveHome();
        f.reset();
    }
    for (auto& f : fresh) {
        if (!f) continue;
        THidDevice& device = *f;
        // The reference is taken before release, and the device is listed before OnArrival runs,
        // so the handler sees it in DeviceList.
        m_DeviceList.push_back(f.release());
        changed = true;
        raisePlug(m_OnArrival, device);
    }

    recount();
    // The first DeviceChange always reports, even if nothing changed. The handler is copied so it
    // may replace itself.
    if (changed || !m_ChangeReported) {
        const THidNotifyEvent handler = m_OnDeviceChange;
        if (handler) handler(*this);
    }
}

// Unplugged devices are counted as checked in or checked out too, then taken out of the
// checked-out count. For example, with three entries, two checked out of which one is unplugged:
// checkedIn 1, unplugged 1, checkedOut 2 - 1 = 1.
void THidDeviceController::recount() {
    std::int32_t checkedIn = 0;
    std::int32_t checkedOut = 0;
    std::int32_t unplugged = 0;
    for (const THidDevice* device : m_DeviceList) {
        if (device->CheckedOut()) {
            ++checkedOut;
        } else {
            ++checkedIn;
        }
        if (!device->PluggedIn()) ++unplugged;
    }
    m_CheckedInCount = checkedIn;
    m_UnpluggedCount = unplugged;
    m_CheckedOutCount = checkedOut - unplugged;
}

std::int32_t THidDeviceController::EnumerateDevices() {
    std::int32_t count = 0;
    // The size is read on each pass, because a handler may release a device and shorten the list.
    // The index passed to the handler is the list index, skipped unplugged entries included.
    for (std::size_t i = 0; i < m_DeviceList.size(); ++i) {
        THidDevice* device = m_DeviceList[i];
        if (!device->PluggedIn()) continue;
        ++count;
        const THidEnumerateEvent handler = m_OnEnumerate;
        if (!handler) break;
        bool more = false;
        const bool stillThere =
            raiseFor(*device, [&] { more = handler(*device, static_cast<std::int32_t>(i)); });
        // The handles the handler opened while Enumerating was set are closed again, unless the
        // device was checked out in the meantime.
        if (stillThere && !device->CheckedOut()) device->CloseHandles();
        if (!more) break;
    }
    return count;
}

std::unique_ptr<THidDevice> THidDeviceController::CheckOutAt(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_DeviceList.size()) return nullptr;
    THidDevice* device = m_DeviceList[static_cast<std::size_t>(index)];
    if (device->CheckedOut()) return nullptr;
    // The flag is set before StartReader, which starts a reader only for a checked-out device. The
    // counts are adjusted here rather than recounted.
    device->setCheckedOut(true);
    --m_CheckedInCount;
    ++m_CheckedOutCount;
    device->StartReader();
    return std::unique_ptr<THidDevice>(device);
}

void THidDeviceController::checkIn(THidDevice& released, const THidDataEvent& dataHandler,
                                   const THidPlugEvent& unplugHandler) {
    // Not found when the device was already taken out of the list, as in DeviceChange, or was
    // never listed. Nothing is done then.
    const auto at = std::find(m_DeviceList.begin(), m_DeviceList.end(), &released);
    if (at == m_DeviceList.end()) return;
    const bool wasCheckedOut = released.CheckedOut();
    // An unplugged device is not re-created; recount counted it as unplugged and not as checked
    // out, so only that count drops.
    if (!released.PluggedIn()) {
        m_DeviceList.erase(at);
        --m_UnpluggedCount;
        return;
    }
    if (wasCheckedOut) --m_CheckedOutCount;
    try {
        // The released object's PnP record moves to the fresh object. Its sleep time and
        // data-error handler carry over, and the given data and unplug handlers go with it.
        auto device = std::make_unique<THidDevice>(m_platform, released.takePnPInfo(), home(),
                                                   dataHandler, unplugHandler);
        device->setReaderSleepTime(released.ReaderSleepTime());
        device->setDataErrorHandler(released.DataErrorHandler());
        *at = device.release();
        if (wasCheckedOut) ++m_CheckedInCount;
    } catch (const EControllerError&) {
        // No fresh object can be made (the device refuses to open now): it leaves the list,
        // and the next scan lists it again if it is there.
        m_DeviceList.erase(at);
        // A checked-out entry already left the checked-out count above, so only a checked-in one
        // needs its count lowered here.
        if (!wasCheckedOut) --m_CheckedInCount;
    }
}

void THidDeviceController::setOnDeviceChange(THidNotifyEvent handler) {
    if (handler == m_OnDeviceChange) return;
    m_OnDeviceChange = std::move(handler);
    // Runs at once, and ChangeReported is still false during this run, so the new handler is told
    // of the devices present even when nothing changed.
    DeviceChange();
    m_ChangeReported = true;
}

void THidDeviceController::setOnDeviceData(THidDataEvent handler) {
    if (handler == m_OnDeviceData) return;
    // Iterates over a copy, because SetDataHandler may start or stop readers and run code that
    // changes the list. Devices whose borrower set a handler of its own are left alone.
    const std::vector<THidDevice*> devices = m_DeviceList;
    for (THidDevice* device : devices) {
        if (device->DataHandler() == m_OnDeviceData) device->SetDataHandler(handler);
    }
    m_OnDeviceData = std::move(handler);
}

void THidDeviceController::setOnDeviceDataError(THidDataErrorEvent handler) {
    if (handler == m_OnDeviceDataError) return;
    for (THidDevice* device : m_DeviceList) {
        if (device->DataErrorHandler() == m_OnDeviceDataError) device->setDataErrorHandler(handler);
    }
    m_OnDeviceDataError = std::move(handler);
}

void THidDeviceController::setOnDeviceUnplug(THidPlugEvent handler) {
    if (handler == m_OnDeviceUnplug) return;
    for (THidDevice* device : m_DeviceList) {
        if (device->UnplugHandler() == m_OnDeviceUnplug) device->setUnplugHandler(handler);
    }
    m_OnDeviceUnplug = std::move(handler);
}

void THidDeviceController::setDevThreadSleepTime(std::int32_t ms) {
    if (ms == m_DevThreadSleepTime) return;
    for (THidDevice* device : m_DeviceList) {
        // Only devices still at the controller's old value follow; those given their own value
        // keep it.
        if (device->ReaderSleepTime() == m_DevThreadSleepTime) device->setReaderSleepTime(ms);
    }
    m_DevThreadSleepTime = ms;
}
