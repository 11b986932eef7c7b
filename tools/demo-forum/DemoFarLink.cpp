/*
 * Makes a local server answer as if it were far away. Delay holds an answer back for its round
 * trips, more of them on a new connection, and Send then hands the body over in slices timed by
 * Reserve on one line shared by all answers. Text is gzip-compressed for clients that accept it.
 * The waits go through SleepUntil, which gives up once the stop flag is set. The mutex guards the
 * known connections and the time the line falls free.
 */
#include "demo-forum/DemoFarLink.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <thread>

namespace qfb::demo {

namespace {

// What the link carries between two looks at the stop flag, at most.
constexpr std::size_t kSlice = 16 * 1024;

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool IsFarLinkOption(const std::string& arg) {
  return arg == "--rtt-ms" || arg == "--mbit" || arg == "--handshake-rtts";
}

// Call it only with a name that IsFarLinkOption accepts: whatever is neither --mbit nor --rtt-ms
// is stored as handshake round trips. link changes only on success.
bool ParseFarLinkOption(const std::string& arg, const std::string& value, TFarLinkOptions& link,
                        std::string& error) {
  const char* end = value.data() + value.size();
  if (arg == "--mbit") {
    double mbit = 0;
    const auto r = std::from_chars(value.data(), end, mbit);
    // Written as !(mbit > 0) so that NaN, which from_chars can read, is refused too; infinity
    // fails the upper limit.
    if (r.ec != std::errc() || r.ptr != end || !(mbit > 0) || mbit > 1e6) {
      error =
          "--mbit wants a rate in megabits per second above 0 (0.5, 100...), got '" + value + "'";
      return false;
    }
    link.Mbit = mbit;
    return true;
  }
  const long long hi = arg == "--rtt-ms" ? 10000 : 10;
  long long n = 0;
  const auto r = std::from_chars(value.data(), end, n);
  if (r.ec != std::errc() || r.ptr != end || n < 0 || n > hi) {
    error = arg + " wants a whole number from 0 to " + std::to_string(hi) + ", got '" + value + "'";
    return false;
  }
  (arg == "--rtt-ms" ? link.RttMs : link.HandshakeRtts) = static_cast<int>(n);
  return true;
}

std::string FarLinkUsage() {
  return "  --rtt-ms N        a far link: every answer waits N ms (a round trip), a new\n"
         "                    connection N ms more before its first byte (default 0)\n"
         "  --mbit R          the rate all answers share, in megabits per second (no cap)\n"
         "  --handshake-rtts N  round trips more for each new connection, as TLS has (0)\n"
         "  Pages go gzip-compressed to a client that asks for it (Accept-Encoding).\n";
}

// Returns an empty string on failure. A success is never empty, even for empty input, because the
// gzip header and trailer are always there.
std::string Gzip(const std::string& bytes) {
  z_stream z{};
  // 16 + window bits: the gzip wrapper rather than zlib's.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return std::string();
  // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can end the
  // stream; the string is cut to the real size afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return r == Z_STREAM_END ? out : std::string();
}

// Goes through the comma-separated codings, and the first gzip or x-gzip entry decides. "br,
// gzip;q=0.5" gives true, "gzip;q=0" gives false, and an empty header gives false.
bool AcceptsGzip(const std::string& acceptEncoding) {
  std::size_t start = 0;
  while (start <= acceptEncoding.size()) {
    std::size_t comma = acceptEncoding.find(',', start);
    if (comma == std::string::npos) comma = acceptEncoding.size();
    const std::string item = acceptEncoding.substr(start, comma - start);
    start = comma + 1;
    const std::size_t semi = item.find(';');
    const std::string coding = Lower(Trim(item.substr(0, semi)));
    if (coding != "gzip" && coding != "x-gzip") continue;
    if (semi == std::string::npos) return true;
    const std::string param = Lower(Trim(item.substr(semi + 1)));
    // A parameter other than a weight does not refuse the coding.
    if (param.rfind("q=", 0) != 0) return true;
    return std::strtod(param.c_str() + 2, nullptr) > 0;
  }
  return false;
}

TFarLink::TFarLink(TFarLinkOptions options, const std::atomic<bool>& stopping)
    : options_(options), stopping_(stopping) {}

bool TFarLink::Sleep(std::chrono::steady_clock::duration d) const {
  return SleepUntil(std::chrono::steady_clock::now() + d);
}

// True when the time has come, false when the server is stopping. It naps 10 ms at most, so that a
// long wait still notices the stop flag soon.
bool TFarLink::SleepUntil(std::chrono::steady_clock::time_point t) const {
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= t) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(t - now, std::chrono::milliseconds(10)));
  }
  return false;
}

// False means the server is stopping and the wait was cut short.
bool TFarLink::Delay(const httplib::Request& req) {
  bool fresh;
  {
    // The lock ends with this block, before the sleep; holding it longer would make the other
    // answers wait in line for their delays.
    std::lock_guard<std::mutex> lock(mutex_);
    // Behind a proxy (the TLS pair), the client's own connection counts.
    const std::string client = req.get_header_value("X-Client-Connection");
    fresh = client.empty() ? connections_.emplace(req.remote_addr, req.remote_port).second
                           : connections_.emplace("proxy " + client, 0).second;
  }
  int trips = 1;
  // With RttMs 100 and HandshakeRtts 2, the first answer on a connection waits 1 + 1 + 2 = 4
  // trips, 400 ms, and later ones 100 ms.
  if (fresh) trips += 1 + options_.HandshakeRtts;
  // Comes after the connection is recorded, so Connections() counts it even without a delay.
  if (options_.RttMs <= 0) return !stopping_;
  return Sleep(std::chrono::milliseconds(static_cast<long long>(options_.RttMs) * trips));
}

// Books the shared line for these bytes and returns when the last of them is through. 16384 bytes
// at 1 Mbit/s take about 131 ms; a second slice booked at the same moment ends at about 262 ms.
// Mbit must be above 0, as it is a divisor.
std::chrono::steady_clock::time_point TFarLink::Reserve(std::size_t bytes) {
  const auto now = std::chrono::steady_clock::now();
  const auto transit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(bytes) * 8 / (options_.Mbit * 1e6)));
  std::lock_guard<std::mutex> lock(mutex_);
  // The max with now keeps idle time from being saved up as credit for a later burst.
  linkFree_ = std::max(linkFree_, now) + transit;
  return linkFree_;
}

void TFarLink::Send(const httplib::Request& req, httplib::Response& res, std::string body,
                    const std::string& contentType) {
  const bool text = contentType.rfind("text/", 0) == 0;
  // Set on uncompressed text too, so that a cache does not give one client the form meant for
  // another.
  if (text) res.set_header("Vary", "Accept-Encoding");
  if (text && AcceptsGzip(req.get_header_value("Accept-Encoding"))) {
    std::string packed = Gzip(body);
    // When compression fails, the body goes out as it is, without the encoding header.
    if (!packed.empty() || body.empty()) {
      body = std::move(packed);
      res.set_header("Content-Encoding", "gzip");
    }
  }
  // A provider of known length: the server library neither compresses it
  // again nor chooses another encoding.
  auto shared = std::make_shared<const std::string>(std::move(body));
  if (shared->empty()) {
    res.set_content(std::string(), contentType.c_str());
    return;
  }
  // The library calls the provider after Send has returned, and again until the whole length is
  // written. The lambda therefore shares ownership of the body, and this link must outlive its
  // responses.
  res.set_content_provider(
      shared->size(), contentType.c_str(),
      [this, shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::size_t n = std::min({length, kSlice, shared->size() - offset});
        // Waits before writing, so a slice leaves only when the line would have carried it. A rate
        // of 0 means no cap. Returning false ends the transfer when the server stops.
        if (options_.Mbit > 0 && !SleepUntil(Reserve(n))) return false;
        return sink.write(shared->data() + offset, n);
      });
}

// Counts the different connections Delay has recorded, not those open now.
std::size_t TFarLink::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

}  // namespace qfb::demo
