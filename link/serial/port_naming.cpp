/*
 * Names the serial devices behind COM 1 to COM 4: an environment binding wins, otherwise the
 * system's ports are sorted with USB adapters first and in natural numeric order within each
 * group, and the n-th entry is taken. systemComPortResolver captures the bindings once and
 * enumerates the ports afresh on each resolution; on Windows it maps straight to COMn.
 */
#include "link/serial/port_naming.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

bool isUsbAdapter(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

// Splits "ttyS10" into ("ttyS", 10) so that ports sort as people count them.
std::pair<QString, qlonglong> splitTrailingNumber(const QString& path) {
    // Counts trailing digits, at most 18 so the number fits a qlonglong: "ttyS10" gives ("ttyS",
    // 10), "ttyS" gives ("ttyS", -1).
    qsizetype digits = 0;
    while (digits < path.size() && digits < 18 && path.at(path.size() - 1 - digits).isDigit()) {
        ++digits;
    }
    if (digits == 0) return {path, -1};
    return {path.left(path.size() - digits), path.right(digits).toLongLong()};
}

bool naturalLess(const QString& a, const QString& b) {
    const auto [stemA, numberA] = splitTrailingNumber(a);
    const auto [stemB, numberB] = splitTrailingNumber(b);
    if (stemA != stemB) return stemA < stemB;
    if (numberA != numberB) return numberA < numberB;
    // Equal stem and number, as "ttyS01" against "ttyS1", fall back to plain string order so the
    // ordering stays strict.
    return a < b;
}

}  // namespace

QStringList orderSerialPorts(QStringList devicePaths, const UsbPortLookup& onUsb) {
    QSet<QString> usb;
    for (const QString& path : devicePaths) {
        if (isUsbAdapter(path) || (onUsb && onUsb(path))) usb.insert(path);
    }
    std::sort(devicePaths.begin(), devicePaths.end(), [&usb](const QString& a, const QString& b) {
        const bool usbA = usb.contains(a);
        const bool usbB = usb.contains(b);
        // A USB port sorts before any other; within each group natural order applies, e.g.
        // ttyUSB1, then ttyS2, then ttyS10.
        if (usbA != usbB) return usbA;
        return naturalLess(a, b);
    });
    // Duplicates are adjacent after sorting, so unique removes repeated paths.
    devicePaths.erase(std::unique(devicePaths.begin(), devicePaths.end()), devicePaths.end());
    return devicePaths;
}

QString comPortDevice(int portNumber, const EnvironmentLookup& env, const QStringList& systemPorts,
                      const UsbPortLookup& onUsb) {
    // Port numbers below 1 name no device.
    if (portNumber < 1) return {};
    if (env) {
        const QString bound = env(QStringLiteral("VXM90_COM%1").arg(portNumber));
        if (!bound.isEmpty()) return bound;
    }
    const QStringList ordered = orderSerialPorts(systemPorts, onUsb);
    // COM n takes entry n-1: with two ports listed, COM 3 resolves to empty.
    if (portNumber > ordered.size()) return {};
    return ordered.at(portNumber - 1);
}

ComPortDeviceResolver systemComPortResolver(const EnvironmentLookup& env) {
#ifdef Q_OS_WIN
    Q_UNUSED(env);
    return
        [](TComPortNumber port) { return QStringLiteral("COM%1").arg(comPortNumberValue(port)); };
#else
    std::map<QString, QString> bindings;
    for (int n = 1; n <= 4; ++n) {
        const QString name = QStringLiteral("VXM90_COM%1").arg(n);
        // An unset variable is stored as empty, which comPortDevice treats as no binding; without
        // env the map stays empty.
        if (env) bindings[name] = env(name);
    }
    return [bindings = std::move(bindings)](TComPortNumber port) {
        QStringList ports;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            ports << info.systemLocation();
        }
        const EnvironmentLookup bound = [&bindings](const QString& name) {
            const auto it = bindings.find(name);
            return it == bindings.end() ? QString() : it->second;
        };
        return comPortDevice(comPortNumberValue(port), bound, ports, &serialDeviceOnUsb);
    };
#endif
}

bool serialDeviceOnUsb(const QString& devicePath) {
    // The class entry links to the device's place in the tree; a USB adapter's lies below a
    // USB bus ("/devices/pci0000:00/0000:00:14.0/usb1/1-7/..."), a built-in port's does not.
    const QString name = devicePath.section(QLatin1Char('/'), -1);
    if (name.isEmpty()) return false;
    const QString target = QFileInfo(QStringLiteral("/sys/class/tty/") + name).symLinkTarget();
    // Matches a path component such as "/usb1/" in the link target.
    return target.contains(QRegularExpression(QStringLiteral("/usb\\d+/")));
}

QString comPortToolTip(int portNumber, const QString& device) {
    if (device.isEmpty()) return QStringLiteral("COM %1: no serial port present").arg(portNumber);
    return QStringLiteral("COM %1: %2").arg(portNumber).arg(device);
}
