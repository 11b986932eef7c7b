#pragma once
// Plain-text renderings of the discussion list and of messages for the
// clipboard. Lines end with CR LF.
#include <string>
#include <vector>

#include "forum/Records.h"

namespace qfb {

// Each segment's text followed by a line end; empty without segments.
std::string JoinTextSegments(const TEnrContDisc& message);

// forumName as the tree shows it; headings of the discussion grid's columns.
std::string DiscussionListText(const std::string& forumName,
                               const std::vector<std::string>& headings,
                               const std::string& separator, const TEnrForum& forum);

struct TCopyParts {
  bool Title = true;
  bool AuthorDate = false;
  bool Text = false;
};

// authorLabel: the message grid's second heading, a blank, its third heading.
std::string MessagesText(const std::string& forumName, const TEnrDisc& disc,
                         const std::vector<const TEnrContDisc*>& messages, const TCopyParts& parts,
                         const std::string& authorLabel);

}  // namespace qfb
