/*
 * Adds messages to topics while the forum is serving. Handle reads the control request,
 * AddMessages builds an enlarged copy of the topic and of its board and puts both in place, and
 * DemoForum asks Topic here before using a generated one. Objects already handed out are not
 * changed, so answers under way stay consistent. mutex_ guards topics_ and makes additions follow
 * one another.
 */
#include "demo-forum/DemoLive.h"

#include <httplib.h>

#include <algorithm>
#include <climits>

#include "forum/Catalogue.h"

namespace qfb::demo {

namespace {

constexpr int kTopicIdBlock = 1000000;  // as DemoForum numbers topics
constexpr int kSecondsApart = 60;

// A whole decimal number of at most 9 digits, or -1.
int Number(const std::string& text) {
  // Nine digits can't overflow an int. The empty string, "12a" and "-5" all give -1.
  if (text.empty() || text.size() > 9) return -1;
  int v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// Null for a topic that has not grown; DemoForum then generates it or takes it from its cache.
std::shared_ptr<const gen::TGenTopic> DemoLive::Topic(int topicId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = topics_.find(topicId);
  return it == topics_.end() ? nullptr : it->second;
}

// On false, error holds the reason and neither topic nor board has changed.
bool DemoLive::AddMessages(int topicId, int count, std::string& error) {
  if (count < 1 || count > kMaxAddedAtOnce) {
    error = "count must be 1 to " + std::to_string(kMaxAddedAtOnce);
    return false;
  }
  const int forumIndex = topicId / kTopicIdBlock - 1;
  const auto board = forum_.Board(forumIndex);
  // Must stay ahead of the lock: DemoForum::Topic calls Topic above, which takes the same mutex,
  // and would block for ever.
  const auto old = forum_.Topic(topicId);
  if (!board || !old) {
    error = "no topic " + std::to_string(topicId);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Read again under the lock: another addition may have just been made.
  const auto current = forum_.Board(forumIndex);
  const auto grown = topics_.find(topicId);
  const gen::TGenTopic& before = grown != topics_.end() ? *grown->second : *old;
  // The position comes from the board just read again, because an earlier addition moves
  // discussions.
  const std::size_t disc = current->DiscOfTopic.at(topicId);

  // The forum's clock moves on: after every date of the board and topic.
  std::int64_t last = 0;
  for (const auto& d : current->Forum.Discs) last = std::max(last, gen::GenSeconds(d.LastDate));
  for (const auto& m : before.Messages) last = std::max(last, gen::GenSeconds(m.Date));

  // Bodies, authors and pictures from a topic made for the occasion.
  gen::TGenTopicOptions o = gen::TopicOptionsFor(current->Forum, disc, forum_.PrefUrl() + "pics/");
  // The message count goes into the seed, so a second addition to the same topic draws from
  // another seed than the first.
  o.Seed ^= static_cast<std::uint32_t>(before.Messages.size()) * 0x9E3779B9u;
  // One more than needed, because the loop below starts at 1 and leaves out the donor's opening
  // message.
  o.MessageCount = count + 1;
  const gen::TGenTopic donor = gen::GenerateTopic(o);

  auto topic = std::make_shared<gen::TGenTopic>(before);
  const gen::TGenDay today = current->Forum.Options.Today;
  int msgId = before.Messages.empty() ? 100000 : before.Messages.back().MsgId;
  for (int i = 1; i <= count; ++i) {
    gen::TGenMessage m = donor.Messages[static_cast<std::size_t>(i)];
    // The same step as in MakeBoard: after message 285 come 292 and 299.
    msgId += 7;
    m.MsgId = msgId;
    // Three new messages are dated 60, 120 and 180 seconds after the latest date found.
    m.Date = gen::GenDateAt(last + static_cast<std::int64_t>(i) * kSecondsApart, today);
    m.Expected.PostDate = gen::GenDateValue(m.Date);
    m.TitleHtml = "Re: " + before.SubjectHtml;
    m.Expected.Title = "Re: " + before.Subject;
    topic->Messages.push_back(std::move(m));
  }
  topic->Views += count;

  // The board lists the discussion first now, with its new count and date.
  auto next = std::make_shared<TDemoBoard>(*current);
  gen::TGenDisc d = next->Forum.Discs[disc];
  const gen::TGenMessage& newest = topic->Messages.back();
  d.Replies += count;
  d.Views += count;
  d.LastDate = newest.Date;
  d.LastPoster = newest.Author;
  d.LastMsgId = newest.MsgId;
  next->Forum.Discs.erase(next->Forum.Discs.begin() + static_cast<std::ptrdiff_t>(disc));
  next->Forum.Discs.insert(next->Forum.Discs.begin(), std::move(d));
  // Moving a discussion from position 3 to the front pushes 0, 1 and 2 back by one, so the
  // positions are written anew.
  for (std::size_t i = 0; i < next->Forum.Discs.size(); ++i)
    next->DiscOfTopic[next->Forum.Discs[i].TopicId] = i;

  // The topic goes in before the board, so a reader never sees a reply count whose messages can't
  // be fetched yet.
  topics_[topicId] = std::move(topic);
  forum_.ReplaceBoard(forumIndex, std::move(next));
  return true;
}

// False leaves the request to DemoForum; true means it has been answered here, errors included.
bool DemoLive::Handle(const httplib::Request& req, httplib::Response& res) {
  const std::string path = prefix_ + "control/add";
  if (req.path != path) return false;
  res.set_header("Cache-Control", "no-store");
  int count = 1;
  // An unreadable count becomes -1, which AddMessages refuses.
  if (req.has_param("count")) count = Number(req.get_param_value("count"));
  int topicId = req.has_param("topic") ? Number(req.get_param_value("topic")) : -1;
  // The forum code counts only when no usable topic number came, and stands for the discussion at
  // the top of that board.
  if (topicId < 0 && req.has_param("forum")) {
    const std::string code = req.get_param_value("forum");
    for (int i = 0; i < kForumCount; ++i)
      if (code == DefaultForumCode(i))
        if (const auto board = forum_.Board(i); board && !board->Forum.Discs.empty())
          topicId = board->Forum.Discs.front().TopicId;
  }
  std::string error;
  if (topicId < 0) {
    res.status = 400;
    error = "usage: control/add?topic=ID[&count=K] or control/add?forum=CODE[&count=K]";
  } else if (AddMessages(topicId, count, error)) {
    res.status = 200;
    const auto topic = Topic(topicId);
    res.set_content("added " + std::to_string(count) + " to topic " + std::to_string(topicId) +
                        ", now " + std::to_string(topic->Messages.size()) + " messages\n",
                    "text/plain");
    return true;
  } else {
    // Tells the two errors apart by their text, so the wording "no topic" in AddMessages decides
    // between 404 and 400.
    res.status = error.rfind("no topic", 0) == 0 ? 404 : 400;
  }
  res.set_content(error + "\n", "text/plain");
  return true;
}

}  // namespace qfb::demo
