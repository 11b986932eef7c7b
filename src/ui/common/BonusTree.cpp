/*
 * Builds the tree of catalogue entries, ties each node to its entry and draws the icons. The
 * entry's number travels in an item role that SetBonusEntryOf writes and BonusEntryOf reads, with
 * -1 for a node that has no page. Stored addresses are loaded before any node is made.
 */
#include "ui/common/BonusTree.h"

#include <QPainter>
#include <QTreeWidget>
#include <vector>

#include "bonus/BonusCatalogue.h"
#include "ui/common/QtText.h"

namespace qfb {

namespace {
constexpr int kEntryRole = Qt::UserRole + 1;
}

void SetBonusEntryOf(QTreeWidgetItem* node, int entry) {
  node->setData(0, kEntryRole, entry);
  node->setToolTip(0, entry < 0
                          ? QString()
                          : ToQ(BonusHintText(FromQ(node->text(0)), BonusCatalogue()[entry].Url)));
}

// An unset role must be told apart from entry 0, since toInt on an invalid value gives 0.
int BonusEntryOf(const QTreeWidgetItem* node) {
  if (!node) return -1;
  const QVariant v = node->data(0, kEntryRole);
  return v.isValid() ? v.toInt() : -1;
}

void BuildBonusTree(QTreeWidget* tree, TBigIniFile& ini) {
  tree->setUpdatesEnabled(false);
  // Comes first because the loop below reads the addresses for its tooltips and its empty test.
  LoadBonusAddresses(ini);
  auto* root = new QTreeWidgetItem(tree);
  root->setText(0, QStringLiteral("Bonus"));
  root->setIcon(0, BonusPicture(0));
  SetBonusEntryOf(root, -1);
  std::vector<QTreeWidgetItem*> nodes;
  for (int n = 0; n < kBonusCount; ++n) {
    const int parent = BonusParent(n);
    // A parent must stand before its children in the catalogue: nodes holds only the entries
    // already made.
    auto* node = new QTreeWidgetItem(parent < 0 ? root : nodes[parent]);
    node->setText(0, ToQ(BonusCatalogue()[n].Label));
    node->setIcon(0, BonusPicture(BonusImage(n)));
    SetBonusEntryOf(node, BonusCatalogue()[n].Url.empty() ? -1 : n);
    nodes.push_back(node);
  }
  tree->setUpdatesEnabled(true);
  tree->expandAll();
  // Selected once the children exist, because TfmBonus lists them on this signal.
  tree->setCurrentItem(root);
}

QIcon BonusPicture(int index) {
  // Sixteen small badges: a colour and a letter per kind of entry.
  static const struct {
    QRgb colour;
    char letter;
  } kBadges[16] = {{0x404040, 'B'}, {0x2060c0, 'P'}, {0xc04020, 'N'}, {0x8030a0, 'L'},
                   {0x303030, 'D'}, {0xe0b000, 'N'}, {0xc00000, 'C'}, {0x208040, 'T'},
                   {0x2080c0, 'Z'}, {0x806040, 'D'}, {0x00a0a0, 'C'}, {0xe06000, 'S'},
                   {0x60a020, 'V'}, {0x6000c0, 'Y'}, {0x0040a0, 'T'}, {0xa00060, 'F'}};
  // An index outside 0 to 15 falls back to the first badge.
  const auto& b = kBadges[(index >= 0 && index < 16) ? index : 0];
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(b.colour));
  g.setPen(QColor(b.colour).darker(150));
  g.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  f.setBold(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(b.letter)));
  return QIcon(p);
}

}  // namespace qfb
