#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace tarv {

namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;  // drawn on a 16 x 16 grid

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x5e, 0x20));
    p.drawRoundedRect(QRectF(0, 0, size, size), 2 * u, 2 * u);

    // Silk outline of the package body with its pin-1 notch.
    QPen silk(QColor(0xf5, 0xf5, 0xf5));
    silk.setWidthF(qMax<qreal>(1.0, 0.8 * u));
    p.setPen(silk);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5 * u, 2.5 * u, 7 * u, 11 * u));
    p.drawArc(QRectF(7 * u, 1.5 * u, 2 * u, 2 * u), 180 * 16, 180 * 16);

    // Two rows of four copper pads.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xa8, 0x30));
    for (int i = 0; i < 4; ++i) {
        qreal y = (3.5 + 2.5 * i) * u;
        p.drawRect(QRectF(1.5 * u, y, 4 * u, 1.5 * u));
        p.drawRect(QRectF(10.5 * u, y, 4 * u, 1.5 * u));
    }
    // Pin 1.
    p.setBrush(QColor(0xf5, 0xf5, 0xf5));
    p.drawEllipse(QPointF(6.5 * u, 4.5 * u), 0.7 * u, 0.7 * u);
    return pixmap;
}

}  // namespace

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace tarv
