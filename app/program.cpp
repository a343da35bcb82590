/*
 * Sets up the Qt application and builds the main window from services made here. These are the
 * dialogs, locale, clock, timers, the COM port and simulated cable settings read from the
 * environment, and the journal folder. They are declared before the window, so they are destroyed
 * after it and outlive every reference it keeps. runProgram shows the window centred, runs the
 * event loop and then closes the recovery journal.
 */
#include "app/program.h"

#include <QStyleFactory>
#include <QTimer>

#include "app/common/application.h"
#include "app/common/qt_dialogs.h"
#include "app/common/system_locale.h"
#include "app/shell/main_window.h"
#include "app/shell/platform_info.h"
#include "journal/journal_file.h"
#include "link/hid/linux_hid_platform.h"
#include "link/meter_links.h"
#include "link/serial/port_naming.h"
#include "link/serial/serial_platform.h"
#include "log/clock.h"
#include "report/qt_report_dialogs.h"
#include "timing/qt_timers.h"
#include "ui/fonts.h"
#include "ui/window_icons.h"

int runProgram(int& argc, char** argv, const std::function<void(TFCOMM&)>& whenShown) {
    VxmApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installFontSubstitutions();
    QApplication::setWindowIcon(window_icons::application());

    QtDialogs dialogs;
    QtReportDialogs reportDialogs;
    // The lambda captures the dialogs by reference, which holds for as long as runProgram is
    // running the event loop.
    app.setErrorReporter([&dialogs](const QString& message) {
        dialogs.applicationError(punctuateErrorText(message));
    });
    const SystemLocale locale;
    const SystemClock clock;
    QtTimers timers;
    // The one place that reads the environment: the devices bound to COM 1 to COM 4, and
    // whether the simulated USB cable is wanted beside the system's HID devices.
    ComPortDeviceResolver comPorts = systemComPortResolver(
        [](const QString& name) { return qEnvironmentVariable(name.toLatin1().constData()); });
    const bool simulatedCable = simulatedCableWanted(qEnvironmentVariable(kSimulatedCableVariable));
    const SystemTimeZone timeZone;
    // The journal folder comes from XDG_STATE_HOME, with HOME given for when that is unset.
    const auto journals = journalFolder(qEnvironmentVariable("XDG_STATE_HOME").toStdString(),
                                        qEnvironmentVariable("HOME").toStdString());
    TFCOMM window(WindowEnvironment{
        .dialogs = dialogs,
        .reportDialogs = reportDialogs,
        .locale = locale,
        .clock = clock,
        .timers = timers,
        .serialPlatform = makeQtSerialPlatform(),
        .comPortDevice = std::move(comPorts),
        .is64BitOs = &is64BitOperatingSystem,
        .hidPlatform = makeHidPlatform(simulatedCable,
                                       SimulatedCableOptions{.scenario = SimScenario::Realistic}),
        .hidMonitor = makeUdevHidMonitor(),
        .journalFolder = journals,
        .timeZone = &timeZone});
    window.centreOnScreen();
    window.show();
    // The question about an earlier run's readings comes with the window behind it.
    QTimer::singleShot(0, &window, [&window] { window.offerLeftoverJournals(); });
    // The caller's hook sees the shown window before the event loop starts.
    if (whenShown) whenShown(window);
    const int status = QApplication::exec();
    // The journal is finished after the event loop returns and while the window still exists.
    window.finishJournal();
    return status;
}

// Any non-empty value other than "0" turns the simulated cable on, so "1" and "yes" do; an unset
// variable or "0" does not.
bool simulatedCableWanted(const QString& value) {
    return !value.isEmpty() && value != QLatin1String("0");
}
