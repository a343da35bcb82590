#pragma once

class QWidget;

/// Shows a widget faded, as the last of something rather than a live one (a reading after its
/// link closed), or as it is. Setting the state it already has costs nothing.
void setDimmed(QWidget* widget, bool dimmed);
bool isDimmed(const QWidget* widget);
