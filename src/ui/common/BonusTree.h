#pragma once
// The catalogue tree of the Bonus window and of the Options dialog.
#include <QIcon>

class QTreeWidget;
class QTreeWidgetItem;

namespace qfb {

class TBigIniFile;

// Fills an empty tree: the root "Bonus", then the 55 entries in catalogue
// order, after loading the stored addresses into the catalogue. A node whose
// entry has an address carries its number (BonusEntryOf); the root is
// selected last.
void BuildBonusTree(QTreeWidget* tree, TBigIniFile& ini);
// The entry a node stands for, or -1 (root, folders, empty addresses).
int BonusEntryOf(const QTreeWidgetItem* node);
void SetBonusEntryOf(QTreeWidgetItem* node, int entry);
// Picture i of the 16 of the Bonus trees and result rows.
QIcon BonusPicture(int index);

}  // namespace qfb
