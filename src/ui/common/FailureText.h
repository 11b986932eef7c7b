#pragma once
// What the windows say, in place of what they could not show, when a page
// could not be had: why, and what to do about it.
#include <QString>

#include "net/FetchPage.h"

namespace qfb {

enum class TFailedPage {
  Board,  // a forum's list of discussions
  Topic,  // a discussion's messages
  Bonus,  // a page of the Bonus window
};

// r: the failed fetch (Code 1); stopped: the user stopped it. A result that
// came but held nothing readable (Code 0 or 2) says so instead.
QString FailureText(TFailedPage page, const TFetchResult& r, bool stopped);

// Refresh in local mode: nothing is downloaded, there is nothing to refresh.
QString LocalRefreshText();

}  // namespace qfb
