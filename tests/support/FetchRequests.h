#pragma once
// The request of a board or topic fetch with the forum's paging, as the
// fetch tests build it; each test sets what else it needs on it.
#include <string>

#include "forum/ForumPaging.h"
#include "net/FetchPage.h"

namespace qfb::test {

inline TFetchRequest BoardRequest(const std::string& prefUrl, const std::string& code,
                                  int perPage) {
  TFetchRequest r;
  r.Kind = TPageKind::kBoard;
  r.Paging = &ForumPaging();
  r.Code = code;
  r.Address = BoardAddress(prefUrl);
  r.ItemsPerPage = perPage;
  return r;
}

inline TFetchRequest TopicRequest(const std::string& prefUrl, const std::string& code,
                                  const std::string& topicId, int perPage) {
  TFetchRequest r = BoardRequest(prefUrl, code, perPage);
  r.Kind = TPageKind::kTopic;
  r.Name = topicId;
  r.Address = TopicAddress(prefUrl);
  return r;
}

}  // namespace qfb::test
