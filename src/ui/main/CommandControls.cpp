/*
 * Makes the buttons, check boxes and labels at fixed positions inside a parent, which owns and
 * deletes them. No layout is involved, so each function sets the place itself, and the size too.
 */
#include "ui/main/CommandControls.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace qfb {

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w, int h, const QIcon& icon, bool pictureAbove) {
  auto* b = new QToolButton(parent);
  // The object name lets the control be found or styled by name; fromLatin1 limits it to Latin-1
  // text.
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setIcon(icon);
  b->setAutoRaise(true);
  b->setToolButtonStyle(pictureAbove ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
  b->setGeometry(x, y, w, h);
  return b;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int x, int y,
                     bool checked, bool enabled) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(checked);
  c->setEnabled(enabled);
  c->move(x, y);
  // Without a layout nothing else would fit the box to its caption.
  c->adjustSize();
  return c;
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, int x, int y) {
  auto* l = new QLabel(caption, parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

}  // namespace qfb
