/*
 * Paints the program's picture on a transparent pixmap of any size: the shape is drawn once on a
 * 64-unit square and scaled, so every size comes from one drawing. The icon function gathers
 * several such pixmaps into one QIcon.
 */
#include "ui/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap HalcyonPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the 64-unit drawing to the size asked for: at 16 pixels every coordinate is
    // multiplied by 0.25, the 3-unit outline included.
    p.scale(size / 64.0, size / 64.0);

    QPainterPath shield;
    shield.moveTo(32, 3);
    shield.lineTo(57, 11);
    shield.cubicTo(57, 36, 48, 51, 32, 61);
    shield.cubicTo(16, 51, 7, 36, 7, 11);
    shield.closeSubpath();

    QLinearGradient fill(0, 0, 64, 64);
    fill.setColorAt(0, QColor(60, 140, 230));
    fill.setColorAt(1, QColor(10, 40, 110));
    p.setPen(QPen(QColor(230, 235, 245), 3));
    p.setBrush(fill);
    p.drawPath(shield);

    // Drawn as bars rather than a glyph, so the picture does not depend on the fonts installed.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(20, 17, 7, 30));
    p.drawRect(QRectF(37, 17, 7, 30));
    p.drawRect(QRectF(20, 29, 24, 6));
    return pixmap;
}

// Holds one pixmap for each listed size, and Qt picks the nearest one for a window, the tray or a
// menu.
QIcon HalcyonIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(HalcyonPixmap(size));
    return icon;
}
