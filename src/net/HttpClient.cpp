#include "net/HttpClient.h"

#include <chrono>

#include "net/HttpBatch.h"

namespace qfb {

THttpOutcome HttpGet(const std::string& url, std::size_t blockSize, IHttpReceiver& receiver,
                     int stallSeconds, THttpError* error) {
  // How long the caller waits before it asks the receiver again: short
  // enough for Escape to feel immediate on a stalled server.
  constexpr std::chrono::milliseconds kWaitSlice(100);
  THttpBatch batch;
  batch.Start(url, blockSize, stallSeconds);
  THttpEvent e;
  for (;;) {
    if (!batch.Next(e, kWaitSlice)) {
      if (!receiver.OnWait()) return THttpOutcome::Stopped;
      continue;
    }
    switch (e.Kind) {
      case THttpEvent::Response:
        if (!receiver.OnResponse(e.Status, e.Length)) return THttpOutcome::Stopped;
        break;
      case THttpEvent::Block:
        if (!receiver.OnBlock(e.Data.data(), e.Data.size())) return THttpOutcome::Stopped;
        break;
      case THttpEvent::Done:
        if (error) *error = e.Error;
        return e.Outcome;
    }
  }
}

}  // namespace qfb
