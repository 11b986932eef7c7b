#pragma once
// Forums, discussions and messages. A forum owns its discussions, which own
// their messages, which own their texts, links and pictures.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/DateTime.h"
#include "text/TextTools.h"

namespace qfb {

// One shown line of a message.
struct TEnrTexte {
  std::uint8_t Kind = 1;  // 0 quotation (line or header), 1 ordinary text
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
  std::uint8_t Kind = 0;   // 1 attached picture, 0 picture of the text or link
  std::uint8_t State = 0;  // 0 placeholder, 1 shown, 2 loading or failed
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
  std::vector<std::unique_ptr<TEnrContDisc>> Messages;
};

struct TEnrForum {
  explicit TEnrForum(std::string code) : Code(std::move(code)) {}
  bool SortDesc = true;
  std::string Code;
  std::string CurrentTitle;
  std::int32_t SortCol = 4;  // 1 title, 2 author, 3 messages, 4 date
  std::vector<std::unique_ptr<TEnrDisc>> Discs;
};

struct TEnrParam {
  std::string PrefURL;
  std::int32_t NbDiscPForum = 50;
  std::int32_t NbMessPDisc = 40;
  std::int32_t MaxLHImg = 200;
  std::int32_t TaillePolice = 8;
  bool AffImg = true;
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
