#pragma once
// Forum pages made from a seed, in the markup the reader cuts up: a board
// (the list of discussions of one forum) and topics (the messages of one
// discussion), served one site page at a time, together with the values the
// reader should get back from them. Benchmarks, the local samples, the demo
// server and the end-to-end tests all draw on it.
//
// The same options give the same bytes on every machine: the engine is
// std::mt19937 (its output is fixed by the standard) and every range is cut
// by our own arithmetic, never by a library distribution.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "forum/Records.h"
#include "text/DateTime.h"

namespace qfb::gen {

class TGenRandom final {
 public:
  explicit TGenRandom(std::uint32_t seed) : Engine(seed) {}
  std::uint32_t Next() { return Engine(); }
  // lo..hi, both included (lo when hi < lo).
  int Range(int lo, int hi);
  bool Chance(int percent) { return Range(0, 99) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Range(0, static_cast<int>(items.size()) - 1))];
  }

 private:
  std::mt19937 Engine;
};

struct TGenDay {
  int Year = 2008;
  int Month = 1;
  int Day = 15;
};

// A moment as the board writes it: relative ("Aujourd'hui", "Hier") when it
// falls on the generated forum's today or the day before, else in full.
struct TGenDate {
  int Year = 2008, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0;
  int Relative = 0;  // 0 in full, 1 today, 2 yesterday
};

// Seconds since 1899-12-30 00:00:00 and back; relative against today.
std::int64_t GenSeconds(const TGenDate& date);
TGenDate GenDateAt(std::int64_t seconds, const TGenDay& today);
// The date as the board and topic pages write it, without the end marker:
// "<strong>Hier</strong> &agrave; 09:05:00" or "d\xE9" "cembre 03, 2007, 14:23:45".
std::string ForumDateText(const TGenDate& date);
// The value the reader gets when its today is the generated forum's today.
TDateTime GenDateValue(const TGenDate& date);
TDateTime GenDayValue(const TGenDay& day);
// "dd/MM/yyyy HH:mm:ss", the time left out at exactly midnight.
std::string GenDateTimeText(const TGenDate& date);

struct TGenAuthor {
  std::string Name;  // plain bytes, never encoded
  int Id = 0;        // profile number; 0 for a guest
  bool Registered() const { return Id > 0; }
};

// One discussion of a board. *Html is what the page holds, the plain field
// what the reader gets back after decoding the entities.
struct TGenDisc {
  std::string TitleHtml, Title;
  std::string PreviewHtml, Preview;
  TGenAuthor Author;
  TGenAuthor LastPoster;
  int TopicId = 0;
  int FirstMsgId = 0;
  int LastMsgId = 0;
  int Replies = 0;
  int Views = 0;
  TGenDate LastDate;
};

struct TGenForumOptions {
  std::uint32_t Seed = 1;
  int DiscCount = 5000;
  int GuestPercent = 10;  // discussions started by a guest (plain name)
  TGenDay Today;
  std::string BoardName = "T'as vu mon site ?";
  std::string CategoryName = "Images &amp; sujets";
};

struct TGenForum {
  TGenForumOptions Options;
  std::vector<TGenDisc> Discs;  // newest last message first, as the board lists them
};

TGenForum GenerateForum(const TGenForumOptions& options);

struct TGenAttachment {
  std::string Url;
  std::string FileName;
  bool Labelled = true;  // the line under the picture names the file
};

// One message of a topic. BodyHtml holds two marks replaced when a page is
// written: kPrefMark by the forum address, kTopicMark by the topic number.
struct TGenMessage {
  TGenAuthor Author;
  int MsgId = 0;
  std::string TitleHtml;
  TGenDate Date;
  std::string BodyHtml;
  std::vector<TGenAttachment> Attachments;
  int AvatarLines = 0;  // poster details vary in height
  // What the topic reader should make of the message: Title, Author,
  // PostDate, Texts, Links, Images, LinkKinds (colours are left at 0).
  // Messages of guests are not read at all.
  TEnrContDisc Expected;
};

inline constexpr char kPrefMark = '\x01';
inline constexpr char kTopicMark = '\x02';

struct TGenTopicOptions {
  std::uint32_t Seed = 1;
  int MessageCount = 30;
  int GuestPercent = 0;  // messages written by guests, skipped by the reader
  // Pictures of the texts and attachments: PicPrefix + file name.
  std::string PicPrefix = "http://www.lumivore.fr/forum/pics/";
  TGenDay Today;
  // Left empty, they are generated.
  std::string SubjectHtml, Subject;
  TGenAuthor FirstAuthor;
  std::int64_t LastSeconds = 0;  // the date of the last message; 0: today 18:00
};

struct TGenTopic {
  TGenTopicOptions Options;
  std::string SubjectHtml, Subject;
  int Views = 0;
  std::vector<TGenMessage> Messages;  // oldest first, dates strictly rising
};

TGenTopic GenerateTopic(const TGenTopicOptions& options);
// The topic behind a discussion of the board: same subject, first author,
// number of messages and last date.
TGenTopicOptions TopicOptionsFor(const TGenForum& forum, std::size_t discIndex,
                                 const std::string& picPrefix);

// Site paging as the board software does it: an offset is rounded down to a
// page boundary, and one at or beyond the end gives the last page.
int SitePageCount(int total, int perPage);
int SiteOffset(int total, int offset, int perPage);

// One site page as the server sends it (Windows-1252, CR LF line ends).
// The address of a board page is prefUrl + "index.php/board,CODE.OFFSET.html",
// of a topic page prefUrl + "index.php/topic,ID.OFFSET.html".
std::string BoardSitePage(const TGenForum& forum, const std::string& prefUrl, int code, int offset,
                          int perPage);
std::string TopicSitePage(const TGenTopic& topic, const std::string& prefUrl, int topicId,
                          int offset, int perPage);

// The files the fetch layer stores: a board's pages first to last; a
// topic's last page first, then the earlier pages back to the first.
std::string BoardFile(const TGenForum& forum, const std::string& prefUrl, int code, int perPage);
std::string TopicFile(const TGenTopic& topic, const std::string& prefUrl, int topicId, int perPage);

// The messages in the order TopicFile holds them.
std::vector<std::size_t> TopicFileOrder(const TGenTopic& topic, int perPage);

// The local-mode samples (Local/Loc_Disc.htm and Local/Loc_ContDisc.htm):
// a board of 42 discussions over site pages of 25 and the topic of one of
// them, 21 to 41 messages over site pages of 20, at the program's default
// forum address.
inline constexpr std::uint32_t kSampleSeed = 2008;
struct TGenSamples {
  TGenForum Forum;
  TGenTopic Topic;
  int BoardCode = 9;
  int BoardPerPage = 25;
  int TopicId = 0;
  int TopicPerPage = 20;
  std::string PrefUrl;
  std::string BoardFile;  // Loc_Disc.htm
  std::string TopicFile;  // Loc_ContDisc.htm
};
TGenSamples LocalSamples(std::uint32_t seed = kSampleSeed);

}  // namespace qfb::gen
