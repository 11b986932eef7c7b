#include "ui/common/FetchRunner.h"

#include <QApplication>
#include <QWidget>
#include <random>

#include "settings/MainState.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Download.h"
#include "ui/common/QtText.h"

namespace qfb {

TFetchRunner::TFetchRunner(QWidget* window, const TMainState& state, QProgressBar* gauge)
    : Window_(window),
      State_(state),
      Gauge_(std::make_unique<TGaugeSink>(gauge)) {}

TFetchRunner::~TFetchRunner() = default;

IProgressSink* TFetchRunner::Gauge() const { return Gauge_.get(); }

namespace {
std::mt19937& Random() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}
}  // namespace

int TFetchRunner::RandomSample(int n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(Random());
}

void TFetchRunner::Seed(unsigned seed) { Random().seed(seed); }

TFetchResult TFetchRunner::Run(TFetchRequest req, const std::function<void()>& onAbort) {
  // The watch holds the input of the download: it is gone before any box.
  bool stopped = false;
  auto watch = std::make_unique<TDownloadWatch>(Window_, [&stopped, &onAbort] {
    stopped = true;
    if (onAbort) onAbort();
  });
  TFetchContext ctx;
  ctx.Online = State_.Online;
  ctx.CacheAllowed = State_.CacheAllowed;
  ctx.CacheDir = State_.CacheDir;
  ctx.CheckAbort = [w = watch.get()] { return w->CheckAbort(); };
  ctx.RandomPage = [this] { return RandomSample(100); };
  ctx.BusyPointer = [](bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  ++Downloading_;
  const TFetchResult r = FetchPage(ctx, req);
  --Downloading_;
  watch.reset();
  LastStopped_ = stopped && r.Code == TFetchCode::kFailed;
  Report(r);
  return r;
}

std::string DiskErrorKind(const std::string& errorText) {
  const size_t open = errorText.find('"');
  const size_t close = errorText.rfind('"');
  if (open == std::string::npos || close <= open) return errorText;
  return errorText.substr(0, open) + errorText.substr(close + 1);
}

void TFetchRunner::Report(const TFetchResult& r) {
  LastResult_ = r.Code;
  if (r.ErrorText.empty()) return;
  const std::string kind = DiskErrorKind(r.ErrorText);
  for (const std::string& shown : DiskErrorsShown_)
    if (shown == kind) return;
  DiskErrorsShown_.push_back(kind);
  TDialogs::ShowError(Window_, QStringLiteral("QFB"), ToQ(r.ErrorText));
}

}  // namespace qfb
