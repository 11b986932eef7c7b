#pragma once
// Forums, discussions and messages. A forum owns its discussions, which own
// their messages, which own their texts, links and pictures.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "forum/SeenMark.h"
#include "text/DateTime.h"
#include "text/TextTools.h"

namespace qfb {

// The values of the record fields below are kept in qfbtool's output and in
// test files: they never change.
enum TTextKind : int {
  kTextQuote = 0,  // a quotation's line or its header
  kTextPlain = 1,
};

enum TImageKind : int {
  kImageOfText = 0,  // a picture in the text, or a link to one
  kImageAttached = 1,
};

enum TImageState : int {
  kImagePlaceholder = 0,
  kImageShown = 1,
  kImageBusy = 2,  // being loaded, or it failed
};

// Columns of the discussion grid as TEnrForum::SortCol counts them, from 1.
enum TDiscSortCol : int {
  kSortTitle = 1,
  kSortAuthor = 2,
  kSortMessages = 3,
  kSortDate = 4,
};

// A discussion read to the end: nothing in it shows as new.
inline constexpr TDateTime kReadToTheEnd = std::numeric_limits<TDateTime>::infinity();

// One shown line of a message.
struct TEnrTexte {
  std::uint8_t Kind = kTextPlain;  // a TTextKind
  std::string Text;
  std::int32_t FirstLine = 0;  // display lines after word wrap, set when shown
  std::int32_t LastLine = 0;
};

// One link of a message text. Start counts characters of the message's shown
// text, each segment followed by a two-character line break.
struct TEnrLien {
  std::int32_t Start = 0;
  std::int32_t Length = 0;
  std::string Url;
};

struct TEnrImage {
  std::uint8_t Kind = kImageOfText;        // a TImageKind
  std::uint8_t State = kImagePlaceholder;  // a TImageState
  std::string Url;
  std::string Label;
};

// An empty list stands for the "absent" list: readers treat both alike.
struct TEnrContDisc {
  std::string Title;
  std::string Author;
  std::vector<TEnrTexte> Texts;
  std::vector<TEnrLien> Links;
  std::vector<TEnrImage> Images;
  TColour TextColour = 0;
  TColour BackColour = 0;
  TDateTime PostDate = 0;
  std::int32_t LinkKinds = 0;  // 1 pictures, 2 other links, added
  std::int32_t PanelTop = 0;   // set by the message panel
};

struct TEnrDisc {
  std::string Title;
  std::string Preview;
  std::string Author;
  std::string TopicId;  // digits only: it names cache files
  std::string MessKey;  // Author + DateTimeText(PostDate) of the chosen message
  bool AuthorLinked = false;
  TColour TextColour = 0;
  std::int32_t NbMess = 0;
  TDateTime LastDate = 0;
  // Messages after this date are new to the user (kept between sessions).
  TDateTime ReadUpTo = kReadToTheEnd;
  TFollow Follow = TFollow::kNone;
  std::vector<std::unique_ptr<TEnrContDisc>> Messages;
};

struct TEnrForum {
  explicit TEnrForum(std::string code) : Code(std::move(code)) {}
  bool SortDesc = true;
  std::string Code;
  std::string CurrentTitle;
  std::int32_t SortCol = kSortDate;  // a TDiscSortCol
  std::vector<std::unique_ptr<TEnrDisc>> Discs;
};

// A day: a longer period is no check at all in practice.
inline constexpr int kMaxCheckMinutes = 1440;
inline constexpr int kMaxReadDelay = 60;

struct TEnrParam {
  std::string PrefURL;
  std::int32_t NbDiscPForum = 50;
  std::int32_t NbMessPDisc = 40;
  std::int32_t MaxLHImg = 200;
  std::int32_t TaillePolice = 8;
  bool AffImg = true;
  // Minutes between two background checks of every forum; 0: never.
  std::int32_t CheckMinutes = 10;
  // Seconds a discussion stays shown before it counts as read; 0: at once.
  std::int32_t ReadDelay = 2;
};

// Memory of one search target.
struct TEnrParamRech {
  std::string LastText;          // upper case
  std::int32_t LastMask = 0;     // 1 title, 2 author, 4 text, added
  std::int32_t LastIndex = -1;   // item last found
  std::int32_t FieldState = -3;  // -3 nothing, -2 title, -1 author, >=0 segment
  void Reset() { *this = TEnrParamRech{}; }
};

}  // namespace qfb
