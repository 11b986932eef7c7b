#pragma once
// What shows as new: a forum's discussions and messages against the marks
// kept between sessions.
#include <optional>

#include "forum/Records.h"
#include "forum/SeenMark.h"

namespace qfb {

// The date up to which a discussion counts as read: its own mark when it has
// one (marking unread from a message may set it before the baseline), else
// the forum's baseline. No baseline: the forum's first visit, all read.
TDateTime ReadUpTo(const TSeenMark* own, std::optional<TDateTime> baseline);

// Bold in the discussion grid.
bool ShowsUnread(TDateTime lastDate, const TSeenMark* own, std::optional<TDateTime> baseline);

// Sets every discussion's ReadUpTo from one lookup in marks each. On the
// first visit (no baseline) the newest LastDate of the board becomes the
// baseline, returned to be stored; otherwise nothing is returned.
std::optional<TDateTime> ApplySeenMarks(TEnrForum& forum, const TSeenMarks& marks,
                                        std::optional<TDateTime> baseline);

// Every discussion's follow or ignore choice, from one lookup each.
void ApplyFollows(TEnrForum& forum, const TFollows& follows);

// Never for an ignored discussion.
bool HasUnread(const TEnrDisc& disc);
bool AnyUnread(const TEnrForum& forum);
bool IsNewMessage(const TEnrDisc& disc, const TEnrContDisc& message);
// The first new message of the discussion (messages oldest first), or -1.
int FirstNewMessage(const TEnrDisc& disc);

// What leaving a discussion stores: its newest message and its size. The
// date the board gave it counts too: a message the topic pages do not show
// (or the samples of local mode, the same topic for every discussion) must
// not leave it unread for ever.
TSeenMark SeenOnLeaving(const TEnrDisc& disc);
// Marking unread from message i on (from 0): the date just before it.
TSeenMark UnreadFrom(const TEnrDisc& disc, int i);

}  // namespace qfb
