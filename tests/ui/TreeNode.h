#pragma once
// The tree's node at a position, counting every node from the top.
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace qfb::test {

inline QTreeWidgetItem* Node(QTreeWidget* tree, int position) {
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it, ++n)
    if (n == position) return *it;
  return nullptr;
}

}  // namespace qfb::test
