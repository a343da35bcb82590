/*
 * Adds tooltips to named child widgets of the main window, taken from a fixed table of object
 * names and texts. A name that is not found is skipped, and a control that already has a tooltip
 * keeps its own.
 */
#include "app/shell/window_tips.h"

#include <QWidget>

namespace {

// One table entry: the object name to look up and its tooltip text, both read as Latin-1.
struct Tip {
    const char* name;
    const char* text;
};

constexpr Tip kTips[] = {
    {"BitBtn1", "Quit the program (Ctrl+Q)"},
    {"COMCon", "Connect to the meter on the chosen COM port, or disconnect"},
    {"USBCon", "Connect to the meter on the USB cable, or disconnect"},
    {"RepeatSet",
     "Log every reading; unchecked, a reading equal to the last one logged is dropped"},
    {"RecordSI", "Log one reading per sampling interval instead of every reading"},
    {"RecordSITime", "The sampling interval in seconds"},
    {"BtPrint", "Print the logged readings (Ctrl+P)"},
    {"T1VALUE", "The measured value, judged against the limits"},
    {"BtFill", "Fill the area under the chart's line"},
    {"Maxrecord", "Points per chart page"},
    {"BtSave", "Save the chart as a bitmap"},
    {"BtFirst", "First chart page"},
    {"BTPrevious", "Previous chart page"},
    {"Bt10", "The chart page shown"},
    {"BtNext", "Next chart page"},
    {"BTlast", "Last chart page"},
    {"TbFd", "Enlarge the chart"},
    {"TbSx", "Restore the chart's size"},
};

}  // namespace

void addWindowToolTips(QWidget& window) {
    for (const Tip& tip : kTips) {
        // findChild searches recursively, so controls nested in panels are found too. If two
        // children share a name, only the one it returns gets the tip.
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(tip.name));
        if (control != nullptr && control->toolTip().isEmpty())
            control->setToolTip(QString::fromLatin1(tip.text));
    }
}
