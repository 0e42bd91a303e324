/*
 * Paints the mark for each SlotState on a 16-unit grid and puts 16, 24 and 32 pixel renderings
 * into one icon, so each of those sizes is drawn directly rather than scaled from another.
 */
#include "ui/StatusIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap StatusPixmap(SlotState state, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates stay in 16 units at every size; at 24 pixels, for example, the 12-unit disc is
    // 18 pixels across.
    p.scale(size / 16.0, size / 16.0);
    const QRectF disc(2, 2, 12, 12);
    switch (state) {
    case SlotState::Offline:
        p.setPen(QPen(QColor(140, 140, 140), 2));
        p.drawEllipse(disc);
        break;
    case SlotState::Connecting:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 165, 0));
        // Qt angles are in sixteenths of a degree. The pie starts at the top and sweeps 180
        // degrees counter-clockwise, filling the left half.
        p.drawPie(disc, 90 * 16, 180 * 16);
        p.setPen(QPen(QColor(235, 165, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
        break;
    case SlotState::LoggedOn:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 120, 215));
        p.drawEllipse(disc);
        break;
    case SlotState::InChannel:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 170, 60));
        p.drawEllipse(disc);
        break;
    case SlotState::Error:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 35, 35));
        p.drawEllipse(disc);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    }
    return pixmap;
}

} // namespace

QIcon StatusIcon(SlotState state) {
    QIcon icon;
    // QIcon chooses among these by the size requested and scales the nearest one when none
    // matches.
    for (int size : {16, 24, 32})
        icon.addPixmap(StatusPixmap(state, size));
    return icon;
}
