// The two grid models on their own: Qt's model tester watches them while
// they are filled, refilled, emptied and reloaded.
#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QFont>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <memory>

#include "forum/Records.h"
#include "ui/main/ForumPage.h"

namespace qfb {
namespace {

// The tester reports by warnings in this mode: every one is a fault.
class ModelWarnings final {
 public:
  // Current() is set before the handler goes in, so the first warning already has a list to go to.
  // One object at a time: the destructor clears the shared pointer whichever object set it.
  ModelWarnings() {
    Current() = this;
    Previous_ = qInstallMessageHandler(&Handler);
  }
  // The earlier handler is put back first, so no message reaches this one once its list is gone.
  ~ModelWarnings() {
    qInstallMessageHandler(Previous_);
    Current() = nullptr;
  }
  QStringList Texts;

 private:
  // Qt takes a plain function as handler, with no object attached; this static pointer is how it
  // finds the list.
  static ModelWarnings*& Current() {
    static ModelWarnings* current = nullptr;
    return current;
  }
  static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug and info messages are dropped, warnings and worse are kept. Nothing is passed on to
    // the earlier handler while this one is in place.
    if (type != QtDebugMsg && type != QtInfoMsg && Current()) Current()->Texts.push_back(text);
  }
  QtMessageHandler Previous_ = nullptr;
};

// A view keeps what the model told it: a sorting proxy holds its own rows,
// so a change the model did not announce shows as a difference.
class SeenRows final {
 public:
  // The proxy follows the model's signals from here on. It does not own the model, which must
  // outlive it.
  explicit SeenRows(QAbstractItemModel& model) : Model_(model) { Proxy_.setSourceModel(&model); }
  // Compares row counts only; the tests check cell contents themselves. If a proxy holding 3 rows
  // were not told of a change to 5, it would still say 3.
  bool Agree() const { return Proxy_.rowCount() == Model_.rowCount(); }

 private:
  QAbstractItemModel& Model_;
  QSortFilterProxyModel Proxy_;
};

constexpr TDateTime kDay = 39429;  // 13/12/2007

std::unique_ptr<TEnrDisc> NewDisc(const std::string& title, int nbMess, double hour) {
  auto d = std::make_unique<TEnrDisc>();
  d->Title = title;
  d->Author = "Auteur " + title;
  d->TopicId = "91";
  d->NbMess = nbMess;
  // The unit is a day, so hours are a fraction of it: hour 10 adds 10/24, which the model shows as
  // 10:00:00. The hour is a double, which keeps the division from being cut to 0.
  d->LastDate = kDay + hour / 24;
  return d;
}

// The link kind is also the index of the picture to show: 1 to 3 select one, 0 gives none.
std::unique_ptr<TEnrContDisc> NewMessage(const std::string& title, int linkKinds, double hour) {
  auto m = std::make_unique<TEnrContDisc>();
  m->Title = title;
  m->Author = "Auteur " + title;
  m->LinkKinds = linkKinds;
  m->PostDate = kDay + hour / 24;
  return m;
}

TEST(GridModels, DiscussionModelFilledRefilledAndKeptAfterAFailedParse) {
  // Declared first, so the handler is in place before the tester makes its first checks and is
  // removed after the tester and model are gone.
  ModelWarnings warnings;
  TEnrForum forum("9");
  for (int n = 0; n < 3; ++n) forum.Discs.push_back(NewDisc("D" + std::to_string(n), n + 1, 10));
  TDiscModel model(&forum);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  const SeenRows seen(model);

  model.SetRowCount(3);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_TRUE(seen.Agree());
  EXPECT_EQ(model.columnCount(), kDiscColCount);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0) << "a table: no row has children";
  EXPECT_EQ(model.data(model.index(1, kDiscColTitle), Qt::DisplayRole).toString(), "D1");
  // The record holds no messages, only NbMess = 2 + 1, so the 3 comes from that field and not from
  // counting.
  EXPECT_EQ(model.data(model.index(2, kDiscColNbMess), Qt::DisplayRole).toString(), "3");
  EXPECT_EQ(model.data(model.index(2, kDiscColDate), Qt::DisplayRole).toString(),
            "13/12/2007 10:00:00");
  EXPECT_EQ(model.headerData(kDiscColAuthor, Qt::Horizontal, Qt::DisplayRole).toString(), "Auteur");

  // Refilled with more records, then reloaded in place.
  forum.Discs.clear();
  for (int n = 0; n < 5; ++n) forum.Discs.push_back(NewDisc("E" + std::to_string(n), 1, 11));
  // The row count is given to the model apart from the records, which were replaced without its
  // knowing. This call is what tells the views of the move from 3 rows to 5.
  model.SetRowCount(5);
  EXPECT_TRUE(seen.Agree());
  EXPECT_EQ(model.data(model.index(4, kDiscColTitle), Qt::DisplayRole).toString(), "E4");
  forum.Discs[4]->Title = "E4 bis";
  model.Reload();
  EXPECT_EQ(model.data(model.index(4, kDiscColTitle), Qt::DisplayRole).toString(), "E4 bis");

  // A failed parse leaves fewer records than rows: the rows stay, empty.
  forum.Discs.resize(2);
  model.Reload();
  EXPECT_EQ(model.rowCount(), 5);
  // Records 2 to 4 are gone while their rows remain, so a row past the end must give an invalid
  // value, and Disc() null, instead of reading beyond the vector.
  EXPECT_FALSE(model.data(model.index(3, kDiscColTitle), Qt::DisplayRole).isValid());
  EXPECT_EQ(model.Disc(3), nullptr);

  model.SetRowCount(0);
  // Two records remain but the model has no rows, hence no first or last cell to announce as
  // changed; the tester would warn of invalid indexes.
  model.Reload();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(seen.Agree());
  EXPECT_TRUE(warnings.Texts.isEmpty()) << warnings.Texts.join('\n').toStdString();
}

TEST(GridModels, MessageModelFollowsItsDiscussion) {
  ModelWarnings warnings;
  std::array<QPixmap, 4> pictures;
  // Starts at 1 so that picture 0 stays null. The widths 9, 10 and 11 all differ, so a width alone
  // tells which picture was used.
  for (int k = 1; k < 4; ++k) {
    pictures[k] = QPixmap(8 + k, 8);
    pictures[k].fill(Qt::red);
  }
  // The model is handed the addresses of these records, so they are declared before it and outlive
  // it.
  TEnrDisc first, second;
  for (int n = 0; n < 3; ++n)
    first.Messages.push_back(NewMessage("M" + std::to_string(n), n + 1, n));
  second.Messages.push_back(NewMessage("N0", 0, 5));
  // The limit is half past midnight; the messages are dated 0, 1 and 2 o'clock. Index 0 is thus
  // read, the other two new.
  first.ReadUpTo = kDay + 0.5 / 24;  // messages 1 and 2 are new

  TMessModel model(&pictures);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  const SeenRows seen(model);
  model.SetDiscussion(&first, 3);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_TRUE(seen.Agree());
  EXPECT_EQ(model.data(model.index(1, kMessColTitle), Qt::DisplayRole).toString(), "M1");
  struct Case {
    int row;
    int width;  // of the link picture; 0: none
    bool bold;
  };
  // Row n has link kind n + 1 and so a picture 8 + n + 1 wide: row 1 gives 10. Bold marks the new
  // messages.
  for (const Case& c : {Case{0, 9, false}, Case{1, 10, true}, Case{2, 11, true}}) {
    const QVariant p = model.data(model.index(c.row, kMessColLinks), Qt::DecorationRole);
    EXPECT_EQ(p.value<QPixmap>().width(), c.width) << c.row;
    const QVariant f = model.data(model.index(c.row, kMessColTitle), Qt::FontRole);
    // A read message may come with no font at all, which counts as not bold.
    EXPECT_EQ(f.isValid() && f.value<QFont>().bold(), c.bold) << c.row;
  }
  EXPECT_EQ(
      model.headerData(kMessColLinks, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().width(),
      11);
  model.SetTitleHeading(QStringLiteral("Sujet"));
  EXPECT_EQ(model.headerData(kMessColTitle, Qt::Horizontal, Qt::DisplayRole).toString(), "Sujet");

  // Another discussion, then none.
  model.SetDiscussion(&second, 1);
  EXPECT_EQ(model.Discussion(), &second);
  EXPECT_TRUE(seen.Agree());
  EXPECT_EQ(model.data(model.index(0, kMessColTitle), Qt::DisplayRole).toString(), "N0");
  // Link kind 0 must give no value at all: a null pixmap wrapped in a valid value would fail here.
  EXPECT_FALSE(model.data(model.index(0, kMessColLinks), Qt::DecorationRole).isValid());
  model.Reload();
  model.SetDiscussion(nullptr, 0);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(seen.Agree());
  // With no discussion set, asking for a message gives null, even for row 0.
  EXPECT_EQ(model.Message(0), nullptr);
  EXPECT_TRUE(warnings.Texts.isEmpty()) << warnings.Texts.join('\n').toStdString();
}

}  // namespace
}  // namespace qfb
