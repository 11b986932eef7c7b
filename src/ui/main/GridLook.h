#pragma once
// What the two grids of a forum page draw beside their text.
#include <QFont>
#include <QPixmap>

namespace qfb {

// The title of a row with something new: only the weight, the view's own
// font gives the rest.
QFont BoldTitle();

// The mark of a followed discussion before its title: a small star.
const QPixmap& FollowedMark();

}  // namespace qfb
