#pragma once

class QWidget;

/// Gives every button and edit of the window that has no tooltip of its own one that says
/// what it does. Tooltips set by the controls themselves stay.
void addWindowToolTips(QWidget& window);
