#pragma once
// The input pages of qfbtool: mapped once, as lines.
#include <string>

#include "text/Lines.h"
#include "text/TextTools.h"

namespace qfbtool {

enum class TInputStatus { Read, NotRegular, Unreadable };

// Only a regular file is read: a device or a pipe (/dev/zero) could feed the
// parser for ever. Lines are split as the reader splits them. growHeap is for
// a process that starts with this page: its heap is made ready for the
// lines and records of a page that size at once.
TInputStatus ReadPageLines(const std::string& path, qfb::TLines& lines, bool growHeap = false);
// As strings, for the scrapers, which change their lines.
TInputStatus ReadPageLines(const std::string& path, qfb::TStringList& lines, bool growHeap = false);

}  // namespace qfbtool
