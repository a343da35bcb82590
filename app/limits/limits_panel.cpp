/*
 * Builds the limits panel over a LimitComparator: two editable limit fields, a read-only measured
 * value, a round verdict lamp and a Pass/Fail caption. Each edit copies its text into the
 * comparator at once and restarts that field's timer. The timer fires once typing has paused for
 * 500 ms; it runs the comparator's matching timer method and writes back whatever text the
 * comparator kept. showReading re-syncs both fields from the comparator, shows the reading and
 * colours the value, caption and lamp by the verdict. The last colour applied is cached, so a
 * repeated verdict sets no palettes.
 */
#include "app/limits/limits_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "app/common/key_filter.h"
#include "decode/limit_comparator.h"
#include "timing/timers.h"
#include "ui/ansi_text.h"
#include "ui/fonts.h"

namespace {

// Shared by both limit timers. Each change restarts its timer, so the check runs once, 500 ms
// after the last keystroke.
constexpr int kValidationDelayMs = 500;

// Creates a bold Arial label owned by parent at a fixed position, sized to fit its text.
QLabel* addLabel(QWidget* parent, const char* text, QPoint at) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setFont(designFont("Arial", 11, true));
    label->move(at);
    label->adjustSize();
    return label;
}

// The object name lets the edit be found with findChild.
QLineEdit* addEdit(QWidget* parent, const char* name, const char* text, QRect at) {
    auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(at);
    return edit;
}

// The palette is read as a copy, so a changed role only takes effect through setPalette.
void setPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

VerdictLamp::VerdictLamp(QWidget* parent)
    : QWidget(parent), m_fill(palette().color(QPalette::ToolTipBase)) {}

void VerdictLamp::setFill(const QColor& fill) {
    // An unchanged colour schedules no repaint.
    if (fill == m_fill) return;
    m_fill = fill;
    update();
}

void VerdictLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_fill);
    // The rectangle is inset by half a pixel so the antialiased 1-pixel outline falls inside the
    // widget and is not clipped at its edges.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Both timers call back into this panel through the captured this.
LimitsPanel::LimitsPanel(LimitComparator& limits, Timers& timers, QWidget* parent)
    : QFrame(parent),
      m_limits(limits),
      m_Timer1(timers.create([this] { Timer1Timer(); })),
      m_Timer4(timers.create([this] { Timer4Timer(); })) {
    setObjectName(QStringLiteral("Panel4"));
    setGeometry(308, 34, 351, 116);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(3);
    setAutoFillBackground(true);
    setPaletteColour(this, QPalette::Window, Qt::white);
    // The captions sit on the panel's own white, whatever the style's text colour.
    setPaletteColour(this, QPalette::WindowText, Qt::black);

    const QString hint = QStringLiteral("Please enter a number here.");
    addLabel(this, "Set High Limit:", {16, 16})->setObjectName(QStringLiteral("T1_HI"));
    // The limits start as the texts 6000 and -6000.
    m_T1HI = addEdit(this, "T1HI", "6000", {113, 12, 57, 22});
    m_T1HI->setToolTip(hint);
    addLabel(this, "Measure Value:", {16, 52})->setObjectName(QStringLiteral("T1_Value"));
    m_T1VALUE = addEdit(this, "T1VALUE", "0", {112, 43, 81, 32});
    m_T1VALUE->setFont(designFont("Arial", 21, true));
    // The value field is display only: it cannot be typed in or focused.
    m_T1VALUE->setReadOnly(true);
    m_T1VALUE->setFocusPolicy(Qt::NoFocus);
    addLabel(this, "Set Low Limit:", {16, 84})->setObjectName(QStringLiteral("T1_LO"));
    m_T1LO = addEdit(this, "T1LO", "-6000", {112, 84, 57, 22});
    m_T1LO->setToolTip(hint);

    m_Shape1 = new VerdictLamp(this);
    m_Shape1->setObjectName(QStringLiteral("Shape1"));
    m_Shape1->setGeometry(192, 8, 113, 97);
    m_judge = new QLabel(this);
    m_judge->setObjectName(QStringLiteral("judge"));
    m_judge->setFont(designFont("MS Sans Serif", 24, true));
    m_judge->setAutoFillBackground(true);
    m_judge->move(216, 40);
    // The caption starts at zero size and only gets a size from adjustSize in showReading, once it
    // has text.
    m_judge->resize(0, 0);
    // Before any verdict, the value background, caption and lamp all take the neutral tooltip
    // colour.
    applyVerdictColour(palette().color(QPalette::ToolTipBase));

    // The comparator is seeded from the default texts here because the textChanged connections
    // below do not exist yet, so the initial texts never trigger a validation.
    m_limits.highText = qStringToAnsi(m_T1HI->text());
    m_limits.lowText = qStringToAnsi(m_T1LO->text());
    for (QLineEdit* edit : {m_T1HI, m_T1LO}) {
        // Each key and the field's current text go to the comparator; its answer is what the
        // filter receives back.
        filterEditKeys(edit, [this](char key, std::string_view text) {
            return m_limits.acceptLimitKey(key, text);
        });
    }

    for (Timer* timer : {m_Timer1.get(), m_Timer4.get()})
        timer->setInterval(kValidationDelayMs);
    connect(m_T1HI, &QLineEdit::textChanged, this, &LimitsPanel::T1HIChange);
    connect(m_T1LO, &QLineEdit::textChanged, this, &LimitsPanel::T1LOChange);
}

LimitsPanel::~LimitsPanel() = default;

void LimitsPanel::T1HIChange() {
    // The comparator gets the raw text at every change, so a reading that arrives before the timer
    // fires already uses the new text.
    m_limits.highText = qStringToAnsi(m_T1HI->text());
    m_Timer1->start();  // restarts: fires 500 ms after the last change
}

void LimitsPanel::T1LOChange() {
    m_limits.lowText = qStringToAnsi(m_T1LO->text());
    m_Timer4->start();
}

// After the comparator's Timer1Timer runs, the field is made to show the high text the comparator
// kept.
void LimitsPanel::Timer1Timer() {
    m_limits.Timer1Timer();
    const QString accepted = ansiToQString(m_limits.highText);
    if (m_T1HI->text() != accepted) m_T1HI->setText(accepted);
    // The stop comes after setText: a differing setText emits textChanged, and T1HIChange restarts
    // the timer. Stopping here cancels that restart, so each validation runs once.
    m_Timer1->stop();
}

void LimitsPanel::Timer4Timer() {
    m_limits.Timer4Timer();
    const QString accepted = ansiToQString(m_limits.lowText);
    if (m_T1LO->text() != accepted) m_T1LO->setText(accepted);
    m_Timer4->stop();
}

void LimitsPanel::showReading(const std::string& valueText) {
    // If a field differs from the comparator's text, setText replaces it, and textChanged then
    // restarts that field's timer.
    const QString high = ansiToQString(m_limits.highText);
    if (m_T1HI->text() != high) m_T1HI->setText(high);
    const QString low = ansiToQString(m_limits.lowText);
    if (m_T1LO->text() != low) m_T1LO->setText(low);
    m_T1VALUE->setText(ansiToQString(valueText));
    // Verdict None leaves both the colour and the caption text as they were.
    switch (m_limits.verdict()) {
        case Verdict::Pass:
            applyVerdictColour(kPassColour);
            m_judge->setText(QStringLiteral("Pass"));
            break;
        case Verdict::Fail:
            applyVerdictColour(kFailColour);
            m_judge->setText(QStringLiteral("Fail"));
            break;
        case Verdict::None:
            break;  // no verdict yet: the lamp keeps its colour
    }
    m_judge->adjustSize();
}

void LimitsPanel::applyVerdictColour(const QColor& colour) {
    if (colour == m_verdictColour) return;  // palettes are costly to set per packet
    m_verdictColour = colour;
    // The value field's Base role is its background, and the caption fills its Window role because
    // autoFillBackground is on.
    setPaletteColour(m_T1VALUE, QPalette::Base, colour);
    setPaletteColour(m_judge, QPalette::Window, colour);
    m_Shape1->setFill(colour);
}
