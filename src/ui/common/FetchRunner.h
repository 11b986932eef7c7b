#pragma once
// The one way a window fetches: the fetch context from the settings, the
// gauge, the Escape question, the busy pointer, the count of downloads in
// progress, the last result, the error report, and the random source that
// picks local samples.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/FetchPage.h"

class QProgressBar;
class QWidget;

namespace qfb {

class TGaugeSink;
class TMainState;

class TFetchRunner final {
 public:
  // window: where Escape is watched and errors are reported; gauge: the
  // window's progress bar.
  TFetchRunner(QWidget* window, const TMainState& state, QProgressBar* gauge);
  ~TFetchRunner();
  TFetchRunner(const TFetchRunner&) = delete;
  TFetchRunner& operator=(const TFetchRunner&) = delete;

  // Fetches with the request's gauge (the runner's, Gauge(), or none) and
  // Escape; onAbort runs when the user confirms stopping. A file that could
  // not be written is reported in a box, once the input is the user's again;
  // other failures are the caller's to say, where the page would be.
  TFetchResult Run(TFetchRequest req, const std::function<void()>& onAbort = nullptr);

  // The error report of Run, for a fetch made elsewhere (a picture worker):
  // a box for a file that could not be written, once for each kind of disk
  // error (a full disk fails every picture of a discussion).
  void Report(const TFetchResult& r);

  IProgressSink* Gauge() const;
  // Downloads running: they pump events, and what a timer starts meanwhile
  // must wait for their end.
  int Downloading() const { return Downloading_; }
  std::optional<TFetchCode> LastResult() const { return LastResult_; }
  // The last download of Run ended because it was stopped (Escape and
  // "Oui", or quitting).
  bool LastStopped() const { return LastStopped_; }

  // 0 .. n-1, for the choice of a local sample, from the program's one
  // random source.
  static int RandomSample(int n);
  // Tests: a repeatable choice.
  static void Seed(unsigned seed);

 private:
  QWidget* Window_;
  const TMainState& State_;
  std::unique_ptr<TGaugeSink> Gauge_;
  int Downloading_ = 0;
  std::optional<TFetchCode> LastResult_;
  bool LastStopped_ = false;
  std::vector<std::string> DiskErrorsShown_;
};

// A disk error's text without the file it names: the same kind of error on
// another file is not said again.
std::string DiskErrorKind(const std::string& errorText);

}  // namespace qfb
