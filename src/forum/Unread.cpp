#include "forum/Unread.h"

#include <algorithm>

namespace qfb {

TDateTime ReadUpTo(const TSeenMark* own, std::optional<TDateTime> baseline) {
  if (own) return own->Date;
  return baseline ? *baseline : kReadToTheEnd;
}

bool ShowsUnread(TDateTime lastDate, const TSeenMark* own, std::optional<TDateTime> baseline) {
  return lastDate > ReadUpTo(own, baseline);
}

std::optional<TDateTime> ApplySeenMarks(TEnrForum& forum, const TSeenMarks& marks,
                                        std::optional<TDateTime> baseline) {
  std::optional<TDateTime> fresh;
  if (!baseline) {
    TDateTime newest = 0;
    for (const auto& d : forum.Discs) newest = std::max(newest, d->LastDate);
    fresh = newest;
    baseline = newest;
  }
  for (auto& d : forum.Discs) {
    const auto it = marks.find(d->TopicId);
    d->ReadUpTo = ReadUpTo(it == marks.end() ? nullptr : &it->second, baseline);
  }
  return fresh;
}

void ApplyFollows(TEnrForum& forum, const TFollows& follows) {
  for (auto& d : forum.Discs) {
    const auto it = follows.find(d->TopicId);
    d->Follow = it == follows.end() ? TFollow::kNone : it->second;
  }
}

// An ignored discussion's news never count, wherever they are counted.
bool HasUnread(const TEnrDisc& disc) {
  return disc.Follow != TFollow::kIgnored && disc.LastDate > disc.ReadUpTo;
}

bool AnyUnread(const TEnrForum& forum) {
  return std::any_of(forum.Discs.begin(), forum.Discs.end(),
                     [](const auto& d) { return HasUnread(*d); });
}

bool IsNewMessage(const TEnrDisc& disc, const TEnrContDisc& message) {
  return message.PostDate > disc.ReadUpTo;
}

int FirstNewMessage(const TEnrDisc& disc) {
  for (size_t i = 0; i < disc.Messages.size(); ++i)
    if (IsNewMessage(disc, *disc.Messages[i])) return static_cast<int>(i);
  return -1;
}

TSeenMark SeenOnLeaving(const TEnrDisc& disc) {
  TSeenMark m;
  m.Count = static_cast<std::int32_t>(disc.Messages.size());
  m.Date = disc.LastDate;
  for (const auto& msg : disc.Messages) m.Date = std::max(m.Date, msg->PostDate);
  return m;
}

TSeenMark UnreadFrom(const TEnrDisc& disc, int i) {
  TSeenMark m;
  if (disc.Messages.empty()) return m;
  i = std::clamp(i, 0, static_cast<int>(disc.Messages.size()) - 1);
  // Just before it rather than the previous message's date: two messages
  // may carry the same second.
  m.Date = disc.Messages[static_cast<size_t>(i)]->PostDate - 0.5 / 86400.0;
  m.Count = i;
  return m;
}

}  // namespace qfb
