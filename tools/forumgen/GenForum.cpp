// The generated forum: its discussions and their topics.
//
// Every draw from the engine sits in its own statement: C++ leaves the order
// of operands of + and of function arguments open, and two draws in one
// expression could come out swapped on another compiler.
#include <algorithm>

#include "forumgen/GenParts.h"

namespace qfb::gen {

using namespace detail;

namespace {

// Gives 18:00 on that day. Only the date and the hour are set; the finer fields keep whatever
// TGenDate starts with.
std::int64_t DefaultNow(const TGenDay& today) {
  TGenDate d;
  d.Year = today.Year;
  d.Month = today.Month;
  d.Day = today.Day;
  d.Hour = 18;
  return GenSeconds(d);
}

}  // namespace

// ---------------------------------------------------------------- forum

TGenForum GenerateForum(const TGenForumOptions& options) {
  TGenForum forum;
  forum.Options = options;
  TGenRandom rnd(options.Seed);
  // The walk runs backwards in time, so the newest discussion comes first. It starts half an hour
  // after DefaultNow and the first gap is at most 1800 seconds, so that discussion lands between
  // 18:00 and 18:30 and not before DefaultNow.
  std::int64_t when = DefaultNow(options.Today) + 30 * 60;
  int topicId = 48000 + rnd.Range(0, 999);
  // A negative count would turn into a huge std::size_t and make reserve throw. Clamped to 0 it
  // reserves nothing, and the loop below does not run.
  forum.Discs.reserve(static_cast<std::size_t>(std::max(0, options.DiscCount)));
  for (int i = 0; i < options.DiscCount; ++i) {
    TGenDisc d;
    const int gap = rnd.Range(i == 0 ? 0 : 120, i == 0 ? 1800 : 9 * 3600);
    when -= gap;
    d.LastDate = GenDateAt(when, options.Today);
    const int step = rnd.Range(1, 6);
    // The step is at least 1, so ids are unique and fall along with the dates. TopicOptionsFor
    // relies on this to give each topic its own seed.
    topicId -= step;
    d.TopicId = topicId;

    const std::string title = SubjectPlain(rnd);
    const TEnc t = Encode(rnd, title);
    d.TitleHtml = t.Html;
    d.Title = t.Read;

    std::string preview;
    const int sentences = rnd.Range(1, 3);
    for (int s = 0; s < sentences; ++s) {
      if (s > 0) preview += " ";
      preview += rnd.Pick(kSentences);
    }
    // Cut before Encode, so an entity such as "&eacute;" is never split, and each byte here is a
    // whole Windows-1252 character. The result is at most 103 bytes long.
    if (preview.size() > 100) preview = preview.substr(0, 100) + "...";
    const TEnc p = Encode(rnd, preview);
    d.PreviewHtml = p.Html;
    d.Preview = p.Read;

    d.Author = PickAuthor(rnd, options.GuestPercent);
    // Out of a hundred discussions about sixty get 0 to 10 replies, thirty get 11 to 60 and ten
    // get 61 to 400, so short and very long topics both occur.
    const int kind = rnd.Range(0, 99);
    if (kind < 60) {
      d.Replies = rnd.Range(0, 10);
    } else if (kind < 90) {
      d.Replies = rnd.Range(11, 60);
    } else {
      d.Replies = rnd.Range(61, 400);
    }
    const int perReply = rnd.Range(5, 30);
    const int base = rnd.Range(10, 200);
    // With 10 replies, 20 views per reply and a base of 50 this gives 250. The base keeps an
    // unanswered discussion at 10 views or more.
    d.Views = d.Replies * perReply + base;
    // Without replies the author is also the last poster and PickAuthor is not called. Draws
    // skipped or added here shift everything generated after them for the same seed.
    d.LastPoster = d.Replies == 0 ? d.Author : PickAuthor(rnd, options.GuestPercent);
    d.FirstMsgId = topicId * 9 + 3;
    // Topic 48000 with 10 replies gets 432003 and 432073; without replies both ids are equal.
    d.LastMsgId = d.FirstMsgId + d.Replies * 7;
    forum.Discs.push_back(std::move(d));
  }
  return forum;
}

TGenTopicOptions TopicOptionsFor(const TGenForum& forum, std::size_t discIndex,
                                 const std::string& picPrefix) {
  // An index past the end throws std::out_of_range.
  const TGenDisc& d = forum.Discs.at(discIndex);
  TGenTopicOptions o;
  // Multiplying by an odd number modulo 2^32 is one-to-one, so two topic ids of a forum cannot
  // give the same seed. The unsigned cast makes the overflow well defined.
  o.Seed = forum.Options.Seed ^ (static_cast<std::uint32_t>(d.TopicId) * 2654435761u);
  // The replies plus the message that opens the topic.
  o.MessageCount = d.Replies + 1;
  o.GuestPercent = forum.Options.GuestPercent / 2;
  o.PicPrefix = picPrefix;
  o.Today = forum.Options.Today;
  o.SubjectHtml = d.TitleHtml;
  o.Subject = d.Title;
  o.FirstAuthor = d.Author;
  // GenerateTopic dates its last message with this value, which makes the topic agree with the
  // board's last date.
  o.LastSeconds = GenSeconds(d.LastDate);
  return o;
}

// ---------------------------------------------------------------- topic

TGenTopic GenerateTopic(const TGenTopicOptions& options) {
  TGenTopic topic;
  topic.Options = options;
  TGenRandom rnd(options.Seed);
  // A topic has at least its opening message, even when the options ask for none.
  const int count = std::max(1, options.MessageCount);

  // An empty SubjectHtml means that no subject was given. Otherwise both forms are taken from the
  // options, since they must describe the same text.
  if (options.SubjectHtml.empty()) {
    const std::string plain = SubjectPlain(rnd);
    const TEnc s = Encode(rnd, plain);
    topic.SubjectHtml = s.Html;
    topic.Subject = s.Read;
  } else {
    topic.SubjectHtml = options.SubjectHtml;
    topic.Subject = options.Subject;
  }
  const int perMessage = rnd.Range(8, 40);
  topic.Views = count * perMessage;

  // Dates from the last message backwards, at least a minute apart.
  std::vector<std::int64_t> seconds(static_cast<std::size_t>(count));
  // Zero stands for "not given".
  std::int64_t when = options.LastSeconds != 0 ? options.LastSeconds : DefaultNow(options.Today);
  for (int i = count - 1; i >= 0; --i) {
    seconds[static_cast<std::size_t>(i)] = when;
    const int gap = rnd.Range(60, 6 * 3600);
    when -= gap;
  }

  int msgId = 100000 + rnd.Range(0, 99999);
  // Sized once before the loop: m refers into this vector while MakeBody is handed the whole
  // topic, and growing it here would leave m dangling.
  topic.Messages.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < topic.Messages.size(); ++i) {
    TGenMessage& m = topic.Messages[i];
    const int step = rnd.Range(1, 40);
    msgId += step;
    m.MsgId = msgId;
    m.Date = GenDateAt(seconds[i], options.Today);
    if (i == 0 && !options.FirstAuthor.Name.empty()) {
      m.Author = options.FirstAuthor;
    } else {
      m.Author = PickAuthor(rnd, options.GuestPercent);
    }
    m.AvatarLines = rnd.Chance(40) ? 1 : 0;

    if (i == 0) {
      m.TitleHtml = topic.SubjectHtml;
      m.Expected.Title = topic.Subject;
    } else if (rnd.Chance(88)) {
      // "Re: " holds nothing that needs encoding, so the same prefix keeps the page's form and the
      // expected one in step.
      m.TitleHtml = "Re: " + topic.SubjectHtml;
      m.Expected.Title = "Re: " + topic.Subject;
    } else {
      const std::string plain = SubjectPlain(rnd);
      const TEnc t = Encode(rnd, plain);
      m.TitleHtml = t.Html;
      m.Expected.Title = t.Read;
    }
    m.Expected.Author = m.Author.Name;
    m.Expected.PostDate = GenDateValue(m.Date);

    MakeBody(rnd, topic, i, m);
    AddAttachments(rnd, options.PicPrefix, m);
    // Comes last, because the kinds are worked out from m.Expected once the body and the
    // attachments have been added.
    m.Expected.LinkKinds = LinkKindsOf(m.Expected);
  }
  return topic;
}

}  // namespace qfb::gen
