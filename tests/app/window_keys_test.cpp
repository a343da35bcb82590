// The window as a user reaches it from the keyboard and the pointer: the usual shortcuts,
// shown in the menus, and a tooltip on every button and edit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>

#include "window_test_support.h"

namespace {

struct KeyCase {
    const char* name;
    Qt::Key key;
    const char* shown;  // the shortcut as the menu shows it
    QAction* (TFCOMM::*action)() const;
    std::function<bool(WindowFixture&)> ran;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowShortcuts : public testing::TestWithParam<KeyCase> {};

TEST_P(WindowShortcuts, TriggerTheirCommandsFromTheMenu) {
    const KeyCase& c = GetParam();
    WindowFixture f;
    f.feed(dcVolts("0599"));
    f.window->cds1().markSaved();
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QAction* action = (f.window.get()->*c.action)();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(f.window->fileMenu()->actions().contains(action));
    EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), c.shown);

    EXPECT_FALSE(c.ran(f));
    QTest::keyClick(f.window.get(), c.key, Qt::ControlModifier);
    EXPECT_TRUE(c.ran(f));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowShortcuts,
    testing::Values(KeyCase{"Open", Qt::Key_O, "Ctrl+O", &TFCOMM::openAction,
                            [](WindowFixture& f) { return f.dialogs.openRequests.size() == 1; }},
                    KeyCase{"Save", Qt::Key_S, "Ctrl+S", &TFCOMM::saveAction,
                            [](WindowFixture& f) { return f.dialogs.saveRequests.size() == 1; }},
                    KeyCase{"Print", Qt::Key_P, "Ctrl+P", &TFCOMM::printAction,
                            [](WindowFixture& f) { return f.window->reportPreview() != nullptr; }},
                    KeyCase{"Quit", Qt::Key_Q, "Ctrl+Q", &TFCOMM::quitAction,
                            [](WindowFixture& f) { return f.quits == 1; }}),
    [](const testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

TEST(WindowTooltips, EveryButtonAndEditTellsWhatItIsFor) {
    WindowFixture f;
    for (QWidget* widget : f.window->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(widget) == nullptr &&
            qobject_cast<QLineEdit*>(widget) == nullptr) {
            continue;
        }
        // The chart's own controls and the parts of composite widgets are named by their owners.
        if (widget->objectName().startsWith(QLatin1String("qt_"))) continue;
        EXPECT_FALSE(widget->toolTip().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString()
            << " under " << widget->parentWidget()->objectName().toStdString();
    }
}

}  // namespace
