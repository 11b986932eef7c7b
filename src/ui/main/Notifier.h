#pragma once
// What says news to the user outside the window; tests install their own.
#include <QString>
#include <string>

namespace qfb {

// The discussion a notice speaks of: a later notice of it takes the place
// of this one, and "Ouvrir" opens it.
struct TNoticeTopic {
  int Forum = -1;
  std::string TopicId;
  bool operator==(const TNoticeTopic&) const = default;
};

class INotifier {
 public:
  virtual ~INotifier() = default;
  virtual void Notify(const QString& title, const QString& text, const TNoticeTopic& topic) = 0;
};

}  // namespace qfb
