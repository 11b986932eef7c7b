#include "ui/main/PictureRequest.h"

#include <filesystem>
#include <system_error>

#include "net/Cache.h"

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
  std::error_code ec;
  return std::filesystem::exists(PictureCacheFile(cacheDir, picture), ec);
}

}  // namespace qfb
