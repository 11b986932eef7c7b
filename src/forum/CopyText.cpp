/*
 * Builds the clipboard texts by appending to one string, without changing the records. Both
 * renderings start with the forum name and a blank line; MessagesText takes the body of a message
 * from JoinTextSegments.
 */
#include "forum/CopyText.h"

#include "text/DateTime.h"

namespace qfb {

namespace {
constexpr const char* kEol = "\r\n";
}

std::string JoinTextSegments(const TEnrContDisc& message) {
  std::string s;
  for (const TEnrTexte& t : message.Texts) {
    s += t.Text;
    s += kEol;
  }
  return s;
}

std::string DiscussionListText(const std::string& forumName,
                               const std::vector<std::string>& headings,
                               const std::string& separator, const TEnrForum& forum) {
  std::string s = forumName + kEol + kEol;
  for (const std::string& h : headings) s += h + separator;
  s += kEol;
  // The separator also follows the last column, as in the heading line, so both have the same
  // number of fields.
  for (const auto& d : forum.Discs) {
    s += d->Title + separator + d->Author + separator + std::to_string(d->NbMess) + separator +
         DateTimeText(d->LastDate) + separator + kEol;
  }
  return s;
}

std::string MessagesText(const std::string& forumName, const TEnrDisc& disc,
                         const std::vector<const TEnrContDisc*>& messages, const TCopyParts& parts,
                         const std::string& authorLabel) {
  std::string s = forumName + kEol + kEol + disc.Title + kEol + kEol;
  for (const TEnrContDisc* m : messages) {
    if (parts.Title) s += "Titre : " + m->Title + kEol;
    if (parts.AuthorDate)
      s += authorLabel + " : " + m->Author + " " + DateTimeText(m->PostDate) + kEol;
    // The joined text already ends its last line, so the two further line ends leave two blank
    // lines before the next message.
    if (parts.Text) s += std::string("Texte : ") + kEol + JoinTextSegments(*m) + kEol + kEol;
  }
  return s;
}

}  // namespace qfb
