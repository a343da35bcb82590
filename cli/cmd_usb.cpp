/*
 * Runs 'usb list'. It builds the HID platform, with the simulated cable when asked, and enumerates
 * once through THidDeviceController. Devices that open are printed from the enumeration callback
 * as they are found. Those that could not be opened are printed afterwards from UnopenedDevices,
 * with the reason that was kept. For the cable, which is recognised by its product string, a
 * permission failure is followed by the udev rule and its install command.
 */
#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/capture_loop.h"
#include "cli/command_args.h"
#include "cli/commands.h"
#include "link/hid/hid_device_controller.h"
#include "link/hid/simulated_cable.h"
#include "link/hid/usb_texts.h"
#include "link/meter_links.h"

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vxm90-cli usb list [--simulated-cable]

Lists the HID devices the program sees, one line each, in the order the window lists them:
its caption (as the window's device list words it), vendor and product ID, device node, and
"ok" or why it cannot be used. The window connects to the last one captioned exactly
"USB to Serial". A cable the user may not open is followed by the udev rule that gives
access to it and the command that installs the rule.

Options:
  --simulated-cable   list the simulated cable too, before the system's devices
  --help              show this text

Exit status: 0, also when there is no device; 2 on a usage error.
)";

// Formats an ID as four uppercase hex digits, lowest nibble last, so 0x0ABC gives "0ABC" and 0x7
// gives "0007".
std::string hexId(std::uint16_t id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, id = static_cast<std::uint16_t>(id >> 4))
        text[static_cast<std::size_t>(i)] = kDigits[id & 0xF];
    return text;
}

// Fields are tab-separated: caption, VID and PID, node, status.
void printLine(std::ostream& out, const QString& caption, std::uint16_t vendorId,
               std::uint16_t productId, const std::string& node, const std::string& status) {
    out << caption.toStdString() << "\tVID=" << hexId(vendorId) << " PID=" << hexId(productId)
        << '\t' << node << '\t' << status << '\n';
}

void printFix(std::ostream& out) {
    out << "  rule: " << kUdevRule << '\n'
        << "  install: " << udevRuleInstallCommand().toStdString() << '\n';
}

}  // namespace

int runUsb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr std::string_view kOnlyList = "the command is 'usb list'";
    int ended = kExitOk;
    const auto parsed = readCommandArgs({"usb", {{}, {"simulated-cable", "help"}}, 1, kOnlyList},
                                        args, helpOn(out, kHelp), err, ended);
    if (!parsed) return ended;
    // readCommandArgs already ensured exactly one operand; any word but "list" is a usage error.
    if (parsed->operands[0] != "list") return usageError("usb", kOnlyList, err);

    const CommandApplication app;
    const std::unique_ptr<HidPlatform> platform = makeHidPlatform(parsed->has("simulated-cable"));
    FixedDeviceSetMonitor oneLook;
    THidDeviceController controller(*platform, oneLook);
    int listed = 0;
    // Strings can be read while a device is being enumerated, as the window's list does.
    controller.setOnEnumerate([&](THidDevice& device, std::int32_t) {
        // The cable is recognised by its product string, not by its vendor and product ID.
        const bool cable = device.ProductString() == QLatin1String(kUsbCableProduct);
        printLine(out, DeviceCaption(device), device.VendorID(), device.ProductID(),
                  device.PnPInfo().DevicePath(),
                  device.ReadWriteAccess() ? "ok" : "opens for queries only: Permission denied");
        // Only the cable gets the udev fix; other devices without read-write access just show the
        // status.
        if (cable && !device.ReadWriteAccess()) printFix(out);
        ++listed;
        return true;
    });
    controller.EnumerateDevices();
    for (const HidUnopenedDevice& unopened : controller.UnopenedDevices()) {
        const HidSystemInfo& system = unopened.device.system;
        std::string status = "cannot be opened";
        // A device that cannot be identified is worded apart from one that cannot be opened, and
        // any kept reason is appended.
        if (unopened.fault == kDeviceCannotBeIdentified) status = "cannot be identified";
        if (!unopened.reason.isEmpty()) status += ": " + unopened.reason.toStdString();
        printLine(out, DeviceCaption(system), system.vendorId, system.productId,
                  unopened.device.path, status);
        // The fix is offered only when the open failed for lack of permission, not for other
        // errors.
        const bool denied = unopened.error == EACCES || unopened.error == EPERM;
        if (denied && system.product == kUsbCableProduct) printFix(out);
        ++listed;
    }
    // An empty list is reported on err, but the exit status stays 0, as the help text says.
    if (listed == 0) err << "vxm90-cli usb list: no HID devices\n";
    return kExitOk;
}
