#pragma once
// A forum that moves while it runs: new messages added at the end of a
// topic on request, later than anything on its board, so that a reader's
// refresh finds something new. Asked for on the control path of the forum's
// own (loopback) address:
//
//   PREFIX control/add?topic=ID[&count=K]   K messages (default 1) to topic ID
//   PREFIX control/add?forum=CODE[&count=K] the same to the newest discussion
//                                           of board CODE
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "demo-forum/DemoBoard.h"
#include "forumgen/ForumGen.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace qfb::demo {

inline constexpr int kMaxAddedAtOnce = 1000;

class DemoLive final {
 public:
  // prefix: the forum's path prefix, as "/forum/".
  DemoLive(IDemoBoards& forum, std::string prefix) : forum_(forum), prefix_(std::move(prefix)) {}

  // Answers a control request; false when the path is not one.
  bool Handle(const httplib::Request& req, httplib::Response& res);
  // Adds count messages to the topic; false with a reason for an unknown
  // topic or a count outside 1..kMaxAddedAtOnce.
  bool AddMessages(int topicId, int count, std::string& error);
  // A topic that grew, or null: it is served in place of the generated one.
  std::shared_ptr<const gen::TGenTopic> Topic(int topicId);

 private:
  IDemoBoards& forum_;
  const std::string prefix_;
  std::mutex mutex_;  // one addition at a time; guards topics_
  std::map<int, std::shared_ptr<const gen::TGenTopic>> topics_;
};

}  // namespace qfb::demo
