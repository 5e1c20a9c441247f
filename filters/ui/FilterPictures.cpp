#include "FilterPictures.h"

#include "FilterList.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace ticksieve {
namespace {

QIcon DrawnPicture(int number)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (number == StateInclude) {
        painter.setPen(QPen(QColor(0, 150, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 8.5);
        tick.lineTo(6.5, 12);
        tick.lineTo(13, 4);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(QColor(205, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}

} // namespace

QIcon FilterPicture(int number)
{
    static const QIcon tick = DrawnPicture(StateInclude);
    static const QIcon cross = DrawnPicture(StateExclude);
    switch (number) {
    case StateInclude: return tick;
    case StateExclude: return cross;
    case PictureClosedFolder: return QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    case PictureOpenFolder: return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    default: return {};
    }
}

} // namespace ticksieve
