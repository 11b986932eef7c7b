#pragma once
// Files read whole. Only a regular file is read, and only up to a limit: a
// pipe, a device or a folder reads as unreadable at once, without blocking,
// and so does a file past the limit.
#include <cstdint>
#include <string>

#include "text/Lines.h"
#include "text/TextTools.h"

namespace qfb {

// A settings file is a few kilobytes.
inline constexpr std::uint64_t kSettingsSizeLimit = std::uint64_t{1} << 20;
// A board of 150,000 discussions is about 250 MB.
inline constexpr std::uint64_t kPageSizeLimit = std::uint64_t{1} << 30;

bool ReadFileBytes(const std::string& path, std::string& bytes,
                   std::uint64_t limit = kPageSizeLimit);
// The lines of a page, views into the file mapped (or read once where it
// cannot be).
bool ReadFileLines(const std::string& path, TLines& lines, std::uint64_t limit = kPageSizeLimit);
// The lines as strings, for callers that change them (small pages).
bool ReadFileLines(const std::string& path, TStringList& lines,
                   std::uint64_t limit = kPageSizeLimit);
// Bytes [offset, offset + size) of the file a against the whole of b.
bool SameFileBytes(const std::string& a, std::int64_t offset, std::int64_t size,
                   const std::string& b);

}  // namespace qfb
