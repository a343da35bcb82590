/*
 * Checks how serial ports are found and read over umockdev-emulated devices. Once per suite, a
 * udev-style description of five tty devices (three USB adapters and two built-in ports) is added
 * to the shared testbed. Parameterized tests then check which device each COM number resolves to
 * and the tooltip built from it. Another test writes simulated meter packets into the emulated
 * ttyUSB0 while the command-line logger reads it, and compares the saved Value column with the
 * scenario's values.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <string>
#include <vector>

#include "cli_process.h"
#include "decode/locale_info.h"
#include "files/data_files.h"
#include "link/serial/port_naming.h"
#include "log/log_table.h"
#include "umockdev_fixture.h"

namespace {

// Serial devices as the kernel and udev present them: three USB adapters (an FTDI one, a
// CDC ACM one, and one whose vendor driver names it ttyXRUSB0), each on a USB device with
// ID_BUS=usb, and two built-in ports (a platform 8250 and a PnP one).
constexpr char kSerialDevices[] = R"(P: /devices/pci0000:00/0000:00:14.0/usb1/1-7
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=0403
A: idProduct=6001
A: manufacturer=FTDI
A: product=FT232R USB UART

P: /devices/pci0000:00/0000:00:14.0/usb1/1-7/1-7:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
E: DRIVER=ftdi_sio

P: /devices/pci0000:00/0000:00:14.0/usb1/1-7/1-7:1.0/ttyUSB0
E: SUBSYSTEM=usb-serial
E: DRIVER=ftdi_sio

P: /devices/pci0000:00/0000:00:14.0/usb1/1-7/1-7:1.0/ttyUSB0/tty/ttyUSB0
N: ttyUSB0
E: SUBSYSTEM=tty
E: DEVNAME=/dev/ttyUSB0
E: ID_BUS=usb
E: ID_VENDOR_ID=0403
E: ID_MODEL_ID=6001
A: dev=188:0

P: /devices/pci0000:00/0000:00:14.0/usb1/1-8
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=04e2
A: idProduct=1410
A: product=XR21V1410 USB-UART

P: /devices/pci0000:00/0000:00:14.0/usb1/1-8/1-8:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
E: DRIVER=cdc_xr_usb_serial

P: /devices/pci0000:00/0000:00:14.0/usb1/1-8/1-8:1.0/tty/ttyXRUSB0
N: ttyXRUSB0
E: SUBSYSTEM=tty
E: DEVNAME=/dev/ttyXRUSB0
E: ID_BUS=usb
E: ID_VENDOR_ID=04e2
E: ID_MODEL_ID=1410
A: dev=170:0

P: /devices/pci0000:00/0000:00:14.0/usb1/1-9
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=2341
A: idProduct=0043

P: /devices/pci0000:00/0000:00:14.0/usb1/1-9/1-9:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
E: DRIVER=cdc_acm

P: /devices/pci0000:00/0000:00:14.0/usb1/1-9/1-9:1.0/tty/ttyACM0
N: ttyACM0
E: SUBSYSTEM=tty
E: DEVNAME=/dev/ttyACM0
E: ID_BUS=usb
E: ID_VENDOR_ID=2341
E: ID_MODEL_ID=0043
A: dev=166:0

P: /devices/platform/serial8250
E: SUBSYSTEM=platform
E: DRIVER=serial8250

P: /devices/platform/serial8250/tty/ttyS0
N: ttyS0
E: SUBSYSTEM=tty
E: DEVNAME=/dev/ttyS0
A: dev=4:64

P: /devices/pnp0/00:05
E: SUBSYSTEM=pnp
E: DRIVER=serial

P: /devices/pnp0/00:05/tty/ttyS1
N: ttyS1
E: SUBSYSTEM=tty
E: DEVNAME=/dev/ttyS1
A: dev=4:65
)";

// Adds the device description once, after the base has made the testbed. Without the preload there
// is no testbed, so nothing is added and each test's SetUp assertion fails.
class EmulatedSerialPorts : public TestbedSuite {
protected:
    static void SetUpTestSuite() {
        TestbedSuite::SetUpTestSuite();
        if (Testbed::isActive()) testbed().add(kSerialDevices);
    }
};

// One expected mapping: the 1-based COM number and the device path it should resolve to.
struct ComCase {
    int port;
    const char* device;
};

class ComPortsOfEmulatedSerialDevices : public EmulatedSerialPorts,
                                        public ::testing::WithParamInterface<ComCase> {};

TEST_P(ComPortsOfEmulatedSerialDevices, OfferUsbAdaptersFirstAndNameTheDeviceInTheTooltip) {
    // The lookup returns an empty string for every name, so only the emulated devices decide the
    // mapping.
    const ComPortDeviceResolver resolve = systemComPortResolver([](const QString&) {
        return QString();  // no VXM90_COMn set
    });
    // The resolver takes a zero-based number, so COM 1 is looked up as 0. The expected order puts
    // the USB adapters (ttyACM0, ttyUSB0, ttyXRUSB0) before the built-in ttyS0.
    const QString device = resolve(static_cast<TComPortNumber>(GetParam().port - 1));
    EXPECT_EQ(device.toStdString(), GetParam().device);
    EXPECT_EQ(comPortToolTip(GetParam().port, device).toStdString(),
              "COM " + std::to_string(GetParam().port) + ": " + GetParam().device);
}

// The name function turns each case into a test name such as COM1 or COM4.
INSTANTIATE_TEST_SUITE_P(ComPorts, ComPortsOfEmulatedSerialDevices,
                         ::testing::Values(ComCase{1, "/dev/ttyACM0"}, ComCase{2, "/dev/ttyUSB0"},
                                           ComCase{3, "/dev/ttyXRUSB0"}, ComCase{4, "/dev/ttyS0"}),
                         [](const ::testing::TestParamInfo<ComCase>& tested) {
                             return "COM" + std::to_string(tested.param.port);
                         });

// QProcess needs a Qt core application. The static locals create it once, on the first call, and
// keep argc and argv alive for as long as QCoreApplication uses them.
void coreApp() {
    static int argc = 1;
    static char name[] = "umockdev_serial_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

/// Starts `vxm90-cli log --port device` and waits until it reads.
void startLogging(QProcess& logger, const std::string& device, const std::string& file,
                  std::string& said, QStringList more = {}) {
    coreApp();
    // The logger reports on standard error, so waitForReadyRead below waits on that channel.
    logger.setReadChannel(QProcess::StandardError);
    logger.start(QString::fromStdString(kCliPath),
                 QStringList{"log", "--port", QString::fromStdString(device), "--out",
                             QString::fromStdString(file)} +
                     more);
    ASSERT_TRUE(logger.waitForStarted(10000));
    // Reads until "Ctrl+C" appears, which the logger prints once it is reading. Everything it said
    // is kept in said for failure messages.
    while (said.find("Ctrl+C") == std::string::npos) {
        ASSERT_TRUE(logger.waitForReadyRead(10000)) << said;
        said += logger.readAllStandardError().toStdString();
    }
}

TEST_F(EmulatedSerialPorts, TheMeterReadThroughAnEmulatedSerialDeviceGivesItsRows) {
    // The master side is the other end of the emulated tty; bytes written here are what the logger
    // reads from /dev/ttyUSB0.
    const int meterSide = testbed().masterFd("/dev/ttyUSB0");
    ASSERT_GE(meterSide, 0);
    TempFolder folder;
    const std::string file = folder.file("serial.xml");
    QProcess logger;
    std::string said;
    // --count 6 makes the logger end on its own after six rows.
    startLogging(logger, "/dev/ttyUSB0", file, said, {"--count", "6"});
    // The meter sends once the port is open and set up.
    MeterSimulator meter(21);
    // Seven packets are written because the first is not decoded: seven packets give six rows,
    // which matches --count 6 and lets the logger finish.
    for (int i = 0; i < 7; ++i) {
        const MeterPacket packet = meter.next().bytes;
        ASSERT_EQ(::write(meterSide, packet.data(), packet.size()),
                  static_cast<ssize_t>(packet.size()));
    }
    // The logger must exit by itself after its count, with status 0, before the file is read.
    ASSERT_TRUE(logger.waitForFinished(10000)) << said;
    EXPECT_EQ(logger.exitCode(), 0) << said << logger.readAllStandardError().toStdString();

    LogTable table;
    const FileResult loaded = FileToTable(file, table, NumberFormat{});
    ASSERT_TRUE(loaded.ok) << loaded.message << " " << loaded.reason;
    std::vector<std::string> values;
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        values.emplace_back(table.text(row, LogField::Value).value_or(""));
    // The first packet after the port opens has no line feed before it and is not decoded.
    std::vector<std::string> expected = scenarioValues(21, 7);
    // Drops the first expected value, the one for the undecoded first packet, leaving six values
    // to compare with the six rows.
    expected.erase(expected.begin());
    EXPECT_EQ(values, expected);
}

}  // namespace
