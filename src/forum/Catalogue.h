#pragma once
// The fixed catalogue of the magazine's forums: 23 tree nodes, three of them
// headings, 20 forums.
#include <array>
#include <string>

namespace qfb {

constexpr int kForumCount = 20;
constexpr int kForumNodeCount = 23;

struct TForumNode {
  const char* Text;  // Windows-1252
  int Parent;        // node index, -1 for a heading
  int ForumIndex;    // -1 for a heading
};

const std::array<TForumNode, kForumNodeCount>& ForumNodes();
// Tables indexed by forum index.
const char* ForumName(int forumIndex);
const char* DefaultForumCode(int forumIndex);
// Node of a forum, or -1.
int ForumNodeOf(int forumIndex);

}  // namespace qfb
