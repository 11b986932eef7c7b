/*
 * Compares, break by break, the plain text made from a discussion list and from a set of messages.
 * TwoDiscussions supplies one entry with a time and one at midnight; the message test builds its
 * own records and passes plain pointers to them.
 */
#include "forum/CopyText.h"

#include <gtest/gtest.h>

#include "text/DateTime.h"

namespace qfb {
namespace {

TEnrForum TwoDiscussions() {
  TEnrForum f("22");
  auto a = std::make_unique<TEnrDisc>();
  a->Title = "Flou; net";
  a->Author = "Jean";
  a->NbMess = 3;
  EncodeDate(2007, 12, 13, a->LastDate);
  // The whole part of a TDateTime is the day and the fraction the time, so the two are added.
  a->LastDate += EncodeTime(14, 23, 45);
  auto b = std::make_unique<TEnrDisc>();
  b->Title = "Tirage";
  b->Author = "Paul";
  b->NbMess = 1;
  EncodeDate(2008, 1, 2, b->LastDate);  // midnight: no time
  f.Discs.push_back(std::move(a));
  f.Discs.push_back(std::move(b));
  return f;
}

TEST(CopyText, DiscussionListWithAndWithoutSeparator) {
  const TEnrForum f = TwoDiscussions();
  const std::vector<std::string> heads{"Titre", "Auteur", "Nb", "Date"};
  // The separator follows every field, the last included, and the one inside the first title is
  // copied unchanged. Without a separator, author, count and date run together as Jean313/12/2007.
  EXPECT_EQ(DiscussionListText("Critique photo (2)", heads, ";", f),
            "Critique photo (2)\r\n\r\nTitre;Auteur;Nb;Date;\r\n"
            "Flou; net;Jean;3;13/12/2007 14:23:45;\r\nTirage;Paul;1;02/01/2008;\r\n");
  EXPECT_EQ(DiscussionListText("F", heads, "", f),
            "F\r\n\r\nTitreAuteurNbDate\r\nFlou; netJean313/12/2007 14:23:45\r\n"
            "TiragePaul102/01/2008\r\n");
}

TEST(CopyText, MessagesWithEachPart) {
  TEnrDisc d;
  d.Title = "Sujet";
  TEnrContDisc m;
  m.Title = "Re: Sujet";
  m.Author = "Jean";
  EncodeDate(2007, 12, 13, m.PostDate);
  m.Texts = {TEnrTexte{0, "cit\xE9", 0, 0}, TEnrTexte{1, "texte", 0, 0}};
  const std::vector<const TEnrContDisc*> one{&m};
  // The label brings its own trailing blank, hence two blanks before the colon.
  EXPECT_EQ(MessagesText("F", d, one, {true, true, true}, "Auteur "),
            "F\r\n\r\nSujet\r\n\r\nTitre : Re: Sujet\r\nAuteur  : Jean 13/12/2007\r\n"
            "Texte : \r\ncit\xE9\r\ntexte\r\n\r\n\r\n");
  // A message listed twice is written twice.
  EXPECT_EQ(MessagesText("F", d, {&m, &m}, {true, false, false}, "Auteur "),
            "F\r\n\r\nSujet\r\n\r\nTitre : Re: Sujet\r\nTitre : Re: Sujet\r\n");
  EXPECT_EQ(MessagesText("F", d, {}, {true, true, true}, "Auteur "), "F\r\n\r\nSujet\r\n\r\n");
  TEnrContDisc empty;
  EXPECT_EQ(JoinTextSegments(empty), "");
}

}  // namespace
}  // namespace qfb
