/*
 * Lists the pictures of a discussion and turns one of them into a fetch request or a cache file
 * name. DiscussionPictures hands out the message and picture numbers, the request and the cache
 * name carry them on, and PictureIndex finds the place in the list again.
 */
#include "ui/main/PictureRequest.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "net/Cache.h"
#include "text/TextTools.h"

namespace qfb {

TFetchRequest PictureRequest(const TPictureRef& picture, const std::string& localDir, int sample) {
  TFetchRequest req;
  req.Kind = TPageKind::kPicture;
  req.Code = picture.ForumCode;
  req.Name = picture.TopicId;
  req.MessNo = picture.I;
  req.PicNo = picture.K;
  req.Address = picture.Url;
  req.Gauge = nullptr;
  req.UseCache = true;
  req.LocalFile = localDir + LocalPictureSample(sample);
  return req;
}

std::string PictureCacheFile(const std::string& cacheDir, const TPictureRef& picture) {
  return CacheFileName(cacheDir, TPageKind::kPicture, picture.ForumCode, picture.TopicId, picture.I,
                       picture.K);
}

bool PictureInCache(const std::string& cacheDir, const TPictureRef& picture) {
  // With an error code the check does not throw: a path that can't be examined counts as not in
  // the cache.
  std::error_code ec;
  return std::filesystem::exists(PictureCacheFile(cacheDir, picture), ec);
}

std::vector<TPictureRef> DiscussionPictures(const TEnrDisc& disc, const std::string& forumCode,
                                            bool boxesShown) {
  std::vector<TPictureRef> out;
  for (std::size_t i = 0; i < disc.Messages.size(); ++i) {
    const TEnrContDisc& m = *disc.Messages[i];
    // A picture of the text is also a link of the text: shown in the box,
    // it is stepped through there.
    const auto inBox = [&](const std::string& url) {
      return boxesShown && std::any_of(m.Images.begin(), m.Images.end(),
                                       [&url](const TEnrImage& p) { return p.Url == url; });
    };
    // Counts the linked pictures kept from this message, not the links seen. Links to a.jpg, b.jpg
    // and a.jpg again get K -1 and -2, and the third is dropped.
    int linked = 0;
    const std::size_t first = out.size();
    for (const TEnrLien& l : m.Links) {
      if (!IsJpegAddress(l.Url) || inBox(l.Url)) continue;
      const auto same = [&l](const TPictureRef& p) { return p.Url == l.Url; };
      // The search for a repeat starts at this message's first entry, so another message may list
      // the same address again.
      if (std::none_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), same))
        out.push_back({forumCode, disc.TopicId, static_cast<int>(i), -1 - linked++, l.Url});
    }
    if (!boxesShown) continue;
    for (std::size_t k = 0; k < m.Images.size(); ++k)
      out.push_back(
          {forumCode, disc.TopicId, static_cast<int>(i), static_cast<int>(k), m.Images[k].Url});
  }
  return out;
}

int PictureIndex(const std::vector<TPictureRef>& pictures, int i, int k, const std::string& url) {
  for (std::size_t n = 0; n < pictures.size(); ++n) {
    const TPictureRef& p = pictures[n];
    // K can't be compared for a picture clicked in the text: one that is also in the shown box was
    // listed under its box number.
    if (p.I == i && (k >= 0 ? p.K == k : p.Url == url)) return static_cast<int>(n);
  }
  return -1;
}

}  // namespace qfb
