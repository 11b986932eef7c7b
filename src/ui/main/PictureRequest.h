#pragma once
// Which picture of which message is meant, and the one way it is asked of
// the fetch and found in the cache: the loaders and the viewer share it.
#include <string>
#include <vector>

#include "forum/Records.h"

#include "net/FetchPage.h"

namespace qfb {

// Picture K of message I of a discussion; K is -1 for a picture linked from
// a message's text.
struct TPictureRef {
  std::string ForumCode;
  std::string TopicId;
  int I = 0;
  int K = 0;
  std::string Url;
};

// The fetch of a picture: from the cache when it is there, local mode's
// sample number `sample` of localDir. Pictures have no gauge of their own.
TFetchRequest PictureRequest(const TPictureRef& picture, const std::string& localDir, int sample);
// Where the picture is (or will be) kept in cacheDir.
std::string PictureCacheFile(const std::string& cacheDir, const TPictureRef& picture);
bool PictureInCache(const std::string& cacheDir, const TPictureRef& picture);

// Every picture of disc in the panel's order: in each message the pictures
// linked from its text (K -1 for the first, -2 for the next...), then those
// of its picture box when boxes are shown.
std::vector<TPictureRef> DiscussionPictures(const TEnrDisc& disc, const std::string& forumCode,
                                            bool boxesShown);
// Where picture k of message i is in pictures; for a picture clicked in the
// text (k < 0) the one of message i at url, in its box or not. -1 when it is
// not there.
int PictureIndex(const std::vector<TPictureRef>& pictures, int i, int k, const std::string& url);

}  // namespace qfb
