/*
 * Builds the chart's tool bar as a raised frame whose child controls sit at fixed pixel positions.
 * Every button icon is painted at run time into a 16 x 16 transparent pixmap. The enlarge and
 * restore buttons share one place, and only enlarge is visible at first; ChartCommands later
 * toggles which one shows. The page-number button keeps its own palette, and that palette is
 * recomputed whenever the frame's palette changes.
 */
#include "app/chart/chart_tool_bar.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "app/common/key_filter.h"
#include "log/reading_log.h"

namespace {

enum class Icon { Save, First, Previous, Next, Last, Enlarge, Restore };

const QColor kIconInk(0, 0, 128);

// The tip is at (tipX, 8) and the base is a vertical edge from y 3 to y 13 at baseX. A tip left of
// the base points left: Previous (4, 11). The reverse points right: Next (12, 5).
void drawTriangle(QPainter& p, double tipX, double baseX) {
    QPainterPath path;
    path.moveTo(tipX, 8);
    path.lineTo(baseX, 3);
    path.lineTo(baseX, 13);
    path.closeSubpath();
    p.fillPath(path, kIconInk);
}

// Four arrows along the diagonals, pointing out (enlarge) or in (restore).
void drawCornerArrows(QPainter& p, bool outward) {
    // Each arrow is a diagonal shaft from 2 to 6.5 pixels out from the centre, with two 3-pixel
    // head strokes.
    p.setPen(QPen(kIconInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(8, 8);
    for (const QPointF dir : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const QPointF inner = c + dir * 2.0, outer = c + dir * 6.5;
        const QPointF tip = outward ? outer : inner;
        // For example, with dir (1, -1) pointing outward, the tip is (14.5, 1.5) and back is (-1,
        // 1). The head strokes therefore run to (11.5, 1.5) and (14.5, 4.5).
        const QPointF back = outward ? -dir : dir;  // from the tip back along the shaft
        p.drawLine(inner, outer);
        p.drawLine(tip, tip + QPointF(back.x() * 3, 0));
        p.drawLine(tip, tip + QPointF(0, back.y() * 3));
    }
}

QIcon makeIcon(Icon icon) {
    // Icons are 16 x 16, painted with antialiasing onto a transparent background.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
        case Icon::Save:  // a floppy disk
            p.fillRect(QRectF(1, 1, 14, 14), kIconInk);
            p.fillRect(QRectF(4, 1, 8, 5), Qt::white);
            p.fillRect(QRectF(9, 2, 2, 3), kIconInk);
            p.fillRect(QRectF(3, 9, 10, 6), QColor(220, 220, 220));
            break;
        case Icon::First:
            // First and Last add a 2-pixel bar at the triangle's tip side, making a bar-and-arrow
            // symbol.
            p.fillRect(QRectF(3, 3, 2, 10), kIconInk);
            drawTriangle(p, 5, 12);
            break;
        case Icon::Previous:
            drawTriangle(p, 4, 11);
            break;
        case Icon::Next:
            drawTriangle(p, 12, 5);
            break;
        case Icon::Last:
            drawTriangle(p, 11, 4);
            p.fillRect(QRectF(11, 3, 2, 10), kIconInk);
            break;
        case Icon::Enlarge:
            drawCornerArrows(p, true);
            break;
        case Icon::Restore:
            drawCornerArrows(p, false);
            break;
    }
    // Painting is ended before the pixmap is copied into the icon, so the icon holds the finished
    // drawing.
    p.end();
    return QIcon(pixmap);
}

QToolButton* makeButton(QWidget* parent, const char* name, const QString& hint, int left, int width,
                        Icon icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setStatusTip(hint);
    // Every button sits at y 12 with height 22; the caller supplies only the left edge and the
    // width.
    button->setGeometry(left, 12, width, 22);
    button->setIcon(makeIcon(icon));
    button->setAutoRaise(true);
    return button;
}

}  // namespace

ChartToolBar::ChartToolBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ChartToolPanel1"));
    setGeometry(kStartGeometry);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);

    m_Bevel1 = new QFrame(this);
    m_Bevel1->setObjectName(QStringLiteral("Bevel1"));
    m_Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_Bevel1->setGeometry(10, 12, 40, 20);

    m_BtFill = new QCheckBox(QStringLiteral("Fill"), this);
    m_BtFill->setObjectName(QStringLiteral("BtFill"));
    m_BtFill->setStatusTip(QStringLiteral("Graphic Fill"));
    m_BtFill->setGeometry(13, 13, 35, 18);
    // The box starts checked, which makes the area series the initial choice.
    m_BtFill->setChecked(true);

    // The starting text "100" is what ChartCommands applies as the first page size.
    m_Maxrecord = new QLineEdit(QStringLiteral("100"), this);
    m_Maxrecord->setObjectName(QStringLiteral("Maxrecord"));
    m_Maxrecord->setGeometry(64, 12, 65, 21);
    // This installs both the key filter and the inserted-text guard on the edit, using the reading
    // log's key rule.
    filterEditKeys(m_Maxrecord, &ReadingLog::RecordSITimeKeyPress);

    m_BtSave = makeButton(this, "BtSave", QStringLiteral("Save"), 133, 23, Icon::Save);
    m_BtFirst = makeButton(this, "BtFirst", QStringLiteral("First"), 168, 23, Icon::First);
    m_BTPrevious =
        makeButton(this, "BTPrevious", QStringLiteral("Previous"), 195, 23, Icon::Previous);

    m_Bt10 = new QToolButton(this);
    m_Bt10->setObjectName(QStringLiteral("Bt10"));
    m_Bt10->setStatusTip(QStringLiteral("Page No."));
    m_Bt10->setGeometry(219, 12, 46, 22);
    m_Bt10->setText(QStringLiteral("1"));
    m_Bt10->setAutoRaise(true);
    // This is the first colouring; changeEvent repeats it whenever the palette changes.
    colourPageNumber();

    m_BtNext = makeButton(this, "BtNext", QStringLiteral("Next"), 267, 23, Icon::Next);
    m_BTlast = makeButton(this, "BTlast", QStringLiteral("last"), 291, 23, Icon::Last);

    m_TbFd = makeButton(this, "TbFd", QStringLiteral("Graphic Enlarge"), 320, 25, Icon::Enlarge);
    // Both buttons get the same left edge, so enlarge and restore occupy one spot.
    m_TbSx = makeButton(this, "TbSx", QStringLiteral("Graphic Restore"), 320, 25, Icon::Restore);
    for (QToolButton* image : {m_TbFd, m_TbSx}) {
        // The two buttons are enlarged beyond makeButton's 23 x 22 so their 21-pixel icons fit.
        image->resize(25, 25);
        image->setIconSize(QSize(21, 21));
    }
    // Only enlarge is visible at start; ChartCommands swaps the two on each click.
    m_TbSx->hide();
}

void ChartToolBar::colourPageNumber() {
    QPalette blue = palette();
    // A button colour with lightness below 128 counts as a dark style.
    const bool darkButton = blue.color(QPalette::Button).lightness() < 128;
    blue.setColor(QPalette::ButtonText, darkButton ? QColor(120, 170, 255) : QColor(Qt::blue));
    m_Bt10->setPalette(blue);
}

void ChartToolBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The check skips palette changes that arrive while m_Bt10 is still null.
    if (event->type() == QEvent::PaletteChange && m_Bt10 != nullptr) colourPageNumber();
}
