#pragma once
// The discussion grid's marks as a user sees them: bold titles.
#include <QAbstractItemModel>
#include <QFont>
#include <vector>

namespace qfb::test {

inline bool Bold(const QAbstractItemModel* model, int row) {
  return model->data(model->index(row, 0), Qt::FontRole).value<QFont>().bold();
}

// Rows (from 0) whose title is bold.
inline std::vector<int> BoldRows(const QAbstractItemModel* model) {
  std::vector<int> rows;
  for (int r = 0; r < model->rowCount(); ++r)
    if (Bold(model, r)) rows.push_back(r);
  return rows;
}

}  // namespace qfb::test
