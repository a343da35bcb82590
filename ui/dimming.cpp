#include "ui/dimming.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace {

// Faint enough to read as not live, clear enough to read the value still.
constexpr double kDimmedOpacity = 0.35;

}  // namespace

void setDimmed(QWidget* widget, bool dimmed) {
    if (isDimmed(widget) == dimmed) return;
    if (!dimmed) {
        widget->setGraphicsEffect(nullptr);  // deletes the effect
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(kDimmedOpacity);
    widget->setGraphicsEffect(effect);
}

bool isDimmed(const QWidget* widget) {
    return qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect()) != nullptr;
}
