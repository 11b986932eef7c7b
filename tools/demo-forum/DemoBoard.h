#pragma once
// The boards of the demo forum as its parts see them: DemoLive grows them
// through this interface and never knows the server that holds them.
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "forumgen/ForumGen.h"

namespace qfb::demo {

// One board with the topic numbers it lists. Topic numbers carry the forum:
// (forum index + 1) * 1000000 + a number of the board's own.
struct TDemoBoard {
  int ForumIndex = 0;
  int Code = 0;
  gen::TGenForum Forum;
  std::unordered_map<int, std::size_t> DiscOfTopic;
};

class IDemoBoards {
 public:
  virtual ~IDemoBoards() = default;
  // "http://127.0.0.1:PORT" + prefix: the reader's cPrefURL.
  virtual std::string PrefUrl() const = 0;
  // Generated on first use, then kept. Null for an index outside 0..19.
  virtual std::shared_ptr<const TDemoBoard> Board(int forumIndex) = 0;
  // The topic behind a discussion; null when no board lists that number.
  virtual std::shared_ptr<const gen::TGenTopic> Topic(int topicId) = 0;
  // The board with its new state.
  virtual void ReplaceBoard(int forumIndex, std::shared_ptr<const TDemoBoard> board) = 0;
};

}  // namespace qfb::demo
