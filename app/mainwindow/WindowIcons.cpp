#include "WindowIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>

namespace ticksieve {

namespace {

QIcon Painted(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon Themed(const char* name, const QIcon& fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace

QIcon NewIcon(const QStyle* style)
{
    return Themed("document-new", style->standardIcon(QStyle::SP_FileIcon));
}

QIcon OpenIcon(const QStyle* style)
{
    return Themed("document-open", style->standardIcon(QStyle::SP_DialogOpenButton));
}

QIcon SaveIcon(const QStyle* style)
{
    return Themed("document-save", style->standardIcon(QStyle::SP_DialogSaveButton));
}

QIcon CopyIcon(const QStyle* /*style*/)
{
    return Themed("edit-copy", Painted([](QPainter& p) {
                      p.setPen(QPen(QColor(60, 60, 60), 1));
                      p.setBrush(QColor(235, 235, 235));
                      p.drawRect(QRectF(1.5, 1.5, 8, 10));
                      p.setBrush(Qt::white);
                      p.drawRect(QRectF(6.5, 4.5, 8, 10));
                      p.setPen(QPen(QColor(90, 120, 200), 1));
                      for (const double y : {7.5, 9.5, 11.5})
                          p.drawLine(QPointF(8.5, y), QPointF(12.5, y));
                  }));
}

QIcon PreferencesIcon(const QStyle* /*style*/)
{
    return Themed("preferences-system", Painted([](QPainter& p) {
                      p.setPen(QPen(QColor(70, 70, 70), 1.6));
                      for (const double y : {4.0, 8.0, 12.0})
                          p.drawLine(QPointF(2, y), QPointF(14, y));
                      p.setPen(QPen(QColor(40, 40, 40), 1));
                      p.setBrush(QColor(90, 140, 220));
                      p.drawEllipse(QPointF(5, 4), 2, 2);
                      p.drawEllipse(QPointF(11, 8), 2, 2);
                      p.drawEllipse(QPointF(7, 12), 2, 2);
                  }));
}

QIcon FilterIcon(const QStyle* /*style*/)
{
    return Themed("view-filter", Painted([](QPainter& p) {
                      QPainterPath funnel;
                      funnel.moveTo(1.5, 2.5);
                      funnel.lineTo(14.5, 2.5);
                      funnel.lineTo(9.5, 8.5);
                      funnel.lineTo(9.5, 14);
                      funnel.lineTo(6.5, 12.5);
                      funnel.lineTo(6.5, 8.5);
                      funnel.closeSubpath();
                      p.setPen(QPen(QColor(50, 50, 50), 1));
                      p.setBrush(QColor(90, 140, 220));
                      p.drawPath(funnel);
                  }));
}

QIcon RunIcon(const QStyle* style)
{
    return Themed("media-playback-start", style->standardIcon(QStyle::SP_MediaPlay));
}

} // namespace ticksieve
