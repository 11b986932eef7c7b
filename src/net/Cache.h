#pragma once
// The cache folder: the names its files get, and its clean-up at exit.
#include <string>

#include "net/PageKind.h"

namespace qfb {

// The file into which first pages and other pages are downloaded; the pages
// of a board or topic are put together there and take their place in the
// cache only once all have come.
inline constexpr const char* kDownloadFileName = "Res.htm";

// Board: cacheDir + code + ".htm"; topic: cacheDir + code + "/" + name +
// ".htm"; any other kind: the picture cacheDir + code + "/" + name + "_" +
// messNo + "_" + picNo + ".jpg".
std::string CacheFileName(const std::string& cacheDir, TPageKind kind, const std::string& code,
                          const std::string& name, int messNo, int picNo);

// Beside a board's or topic's cache file: the validators its first page
// came with, for a conditional request ("<code>.val", "<topic>.val").
std::string ValidatorFileName(const std::string& cacheFile);

// Deletes the files the cache makes, where it makes them: "<code>.htm" (the
// boards and the download file) in the cache folder; "<topic>.htm",
// "<topic>_<m>_<p>.jpg" and its ".part.jpg" leftover in a forum's folder.
// Nothing else, nothing deeper, and no link is followed: a cache folder that
// is a link is left alone. Folders stay.
void ClearCache(const std::string& cacheDir);

}  // namespace qfb
