#pragma once

namespace qfb {

// What is fetched. The values name cache files and reach qfbtool's output:
// they never change.
enum class TPageKind : int {
  kPicture = 0,
  kBoard = 1,
  kTopic = 2,
  kOther = 3,
};

}  // namespace qfb
