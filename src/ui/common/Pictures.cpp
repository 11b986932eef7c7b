/*
 * Paints the small pictures of the user interface with QPainter, each on a fresh transparent
 * pixmap. The camera and the chain scale to the rectangle they are given, so the same two shapes
 * serve for the link kinds, singly or combined, and the camera for the program icon as well. The
 * other pictures use fixed coordinates within their 16 or 24 pixel square.
 */
#include "ui/common/Pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "forum/Catalogue.h"

namespace qfb {

namespace {

// The fill is needed because a new pixmap's content is undefined until something is painted on it.
QPixmap Blank(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::transparent);
  return p;
}

void DrawCamera(QPainter& g, const QRectF& r, const QColor& c) {
  g.setPen(QPen(c.darker(160), 1));
  g.setBrush(c);
  // The body takes the height from 30% to 95%. In the 14 x 12 rectangle at (1, 2) it runs from y
  // 5.6 to 13.4, and the hump, from 3.44 to 5.84, dips just into it so that no gap shows.
  QRectF body(r.x(), r.y() + r.height() * 0.3, r.width(), r.height() * 0.65);
  g.drawRoundedRect(body, 2, 2);
  g.drawRect(QRectF(r.x() + r.width() * 0.3, r.y() + r.height() * 0.12, r.width() * 0.35,
                    r.height() * 0.2));
  g.setBrush(Qt::white);
  g.drawEllipse(body.center(), r.width() * 0.22, r.height() * 0.22);
}

void DrawChain(QPainter& g, const QRectF& r, const QColor& c) {
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(c, 2));
  // Both links reach one unit past the centre, so they interlock over two units at any size. For a
  // width of 14, w is 7.7 and the links span -6.7 to 1 and -1 to 6.7 before the turn.
  const qreal w = r.width() * 0.55, h = r.height() * 0.35;
  g.save();
  g.translate(r.center());
  g.rotate(-45);
  g.drawRoundedRect(QRectF(-w + 1, -h / 2, w, h), h / 2, h / 2);
  g.drawRoundedRect(QRectF(-1, -h / 2, w, h), h / 2, h / 2);
  g.restore();
}

}  // namespace

// The range is tested before the table is read, so a node outside it takes the bubble branch
// without a lookup. The bubble's hue moves 37 degrees per node and wraps at 360: node 9 gives 333,
// node 10 gives 10.
QPixmap TreeNodePicture(int node) {
  QPixmap p = Blank(16, 16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const bool heading = node >= 0 && node < kForumNodeCount && ForumNodes()[node].ForumIndex < 0;
  if (heading) {
    g.setPen(QColor(120, 90, 20));
    g.setBrush(QColor(240, 200, 90));
    g.drawRect(1, 4, 13, 10);
    g.drawRect(1, 2, 6, 3);
  } else {
    // A speech bubble whose colour changes from forum to forum.
    const QColor c = QColor::fromHsv((node * 37) % 360, 150, 210);
    g.setPen(c.darker(170));
    g.setBrush(c);
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 1.5, 13, 10), 3, 3);
    path.moveTo(4, 11);
    path.lineTo(4, 15);
    path.lineTo(8, 11);
    // simplified() merges the bubble and its tail, which overlap between y 11 and 11.5, into one
    // outline; otherwise the pen would draw a line between them.
    g.drawPath(path.simplified());
  }
  return p;
}

// Kinds other than 1 to 3 give a fully transparent picture, which still takes up its 16 x 16 room.
// For kind 3 the chain comes second and lies over the camera's corner.
QPixmap LinkKindPicture(int kind) {
  QPixmap p = Blank(16, 16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  if (kind == 1) DrawCamera(g, QRectF(1, 2, 14, 12), QColor(70, 110, 200));
  if (kind == 2) DrawChain(g, QRectF(1, 1, 14, 14), QColor(0, 0, 220));
  if (kind == 3) {
    DrawCamera(g, QRectF(0, 0, 10, 9), QColor(70, 110, 200));
    DrawChain(g, QRectF(6, 6, 10, 10), QColor(0, 0, 220));
  }
  return p;
}

QIcon ButtonPicture(TButtonPicture which) {
  QPixmap p = Blank(24, 24);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  switch (which) {
    case TButtonPicture::Refresh: {
      g.setPen(QPen(QColor(0, 130, 0), 3));
      // Angles are in sixteenths of a degree, counterclockwise from three o'clock: the arc starts
      // at 60 degrees and ends at 340. The arrow head below covers the starting end, near (16, 5).
      g.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(15, 1);
      head.lineTo(21, 6);
      head.lineTo(14, 9);
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(0, 130, 0));
      g.drawPath(head);
      break;
    }
    case TButtonPicture::Bonus: {
      g.setPen(QColor(160, 110, 0));
      g.setBrush(QColor(255, 200, 0));
      QPolygonF star;
      for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart alternate between radius 11 and 4.5. The start at -90
        // degrees is straight up because y grows downwards, so the first tip is at (12, 1.5).
        const qreal a = -M_PI / 2 + i * M_PI / 5, rad = (i % 2) ? 4.5 : 11;
        star << QPointF(12 + rad * std::cos(a), 12.5 + rad * std::sin(a));
      }
      g.drawPolygon(star);
      break;
    }
    case TButtonPicture::Options: {
      g.setPen(QPen(QColor(90, 90, 90), 3));
      for (int i = 0; i < 4; ++i) {
        // Four diameters 45 degrees apart give eight teeth; the disc drawn afterwards hides where
        // they cross.
        const qreal a = i * M_PI / 4;
        g.drawLine(QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)),
                   QPointF(12 - 10 * std::cos(a), 12 - 10 * std::sin(a)));
      }
      g.setBrush(QColor(150, 150, 150));
      g.drawEllipse(QPointF(12, 12), 6, 6);
      break;
    }
    case TButtonPicture::About:
      g.setPen(QColor(0, 60, 160));
      g.setBrush(QColor(60, 120, 220));
      g.drawEllipse(QRectF(2, 2, 20, 20));
      g.setPen(QPen(Qt::white, 3));
      g.drawLine(QPointF(12, 10), QPointF(12, 18));
      g.drawPoint(QPointF(12, 6));
      break;
    case TButtonPicture::Quit:
      g.setPen(QPen(QColor(190, 0, 0), 3));
      g.drawLine(5, 5, 19, 19);
      g.drawLine(19, 5, 5, 19);
      break;
    case TButtonPicture::Copy:
      g.setPen(QColor(60, 60, 60));
      g.setBrush(Qt::white);
      g.drawRect(3, 2, 12, 15);
      g.drawRect(9, 7, 12, 15);
      break;
    case TButtonPicture::Archive:
      // A box of papers under a magnifying glass.
      g.setPen(QColor(110, 70, 20));
      g.setBrush(QColor(215, 170, 100));
      g.drawRect(QRectF(1.5, 9.5, 15, 11));
      g.setBrush(QColor(190, 140, 70));
      g.drawRect(QRectF(0.5, 6.5, 17, 4));
      g.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
      g.drawLine(QPointF(18, 18), QPointF(22.5, 22.5));
      g.setPen(QPen(QColor(40, 40, 40), 2));
      g.setBrush(QColor(200, 230, 255, 200));
      g.drawEllipse(QPointF(15, 14), 5, 5);
      break;
    case TButtonPicture::Previous:
    case TButtonPicture::Next: {
      // The two triangles mirror each other about x = 12, the middle of the picture.
      QPolygonF tri;
      if (which == TButtonPicture::Next)
        tri << QPointF(7, 5) << QPointF(18, 12) << QPointF(7, 19);
      else
        tri << QPointF(17, 5) << QPointF(6, 12) << QPointF(17, 19);
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(0, 0, 160));
      g.drawPolygon(tri);
      break;
    }
  }
  return QIcon(p);
}

QIcon ProgramIcon() {
  QPixmap p = Blank(32, 32);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  DrawCamera(g, QRectF(2, 4, 28, 24), QColor(40, 80, 160));
  return QIcon(p);
}

}  // namespace qfb
