#pragma once
// Why a fetch failed, in the short French phrases the window shows: the end
// of one transfer as the engine reported it, and the system's reasons for a
// file that could not be written.
#include <cstdint>
#include <string>

#include "net/HttpBatch.h"
#include "net/PageKind.h"

namespace qfb {

// Why one site page or picture is not had; the user's own stop says nothing.
struct TTransferEnd {
  THttpOutcome Outcome = THttpOutcome::NoResponse;
  THttpError Error = THttpError::Other;
  long Status = 0;
  bool TooLarge = false;
  bool UserStop = false;
  TTlsProblem Tls = TTlsProblem::None;
  std::string Host;
};

// Only a body that ended as its server meant it is a page or a picture: not
// one the stall limit, a broken connection, a stop or a size limit ended,
// whatever its encoding, nor one short of the length it announced.
bool ReceivedWhole(TTransferEnd& end, std::int64_t announced, std::int64_t received);
// The reason of a transfer that did not end whole; empty for the user's stop.
std::string ReasonOf(const TTransferEnd& end, TPageKind kind, const std::string& caFile);
// The end of a transfer as its last event gives it.
void TakeEnd(TTransferEnd& end, const THttpEvent& e);

// The few reasons a cache file cannot be written, in French; the rest by
// number.
std::string SystemText(int error);
// Why a file could not be created or written, with the system's reason.
std::string CannotCreate(const std::string& path, int error);
std::string CannotWrite(const std::string& path, int error);

}  // namespace qfb
