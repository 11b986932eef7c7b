/*
 * Turns the program's arguments into a TDemoCommand, or into one message that says what was wrong.
 * ParseDemoCommand walks the list once, handing each value to a small checker (ReadInt, ReadDay,
 * GoodPrefix, ParseFaultRule or the far link's parser) before storing it. The public address is
 * checked after the walk because it depends on the prefix. The first error stops the walk with
 * what came before it already stored, so a caller must not use the result after false.
 */
#include "demo-forum/DemoCommand.h"

#include <charconv>

namespace qfb::demo {

namespace {

// The whole text must be one number within lo..hi. std::from_chars takes no leading space or '+',
// reports an empty text or an overflow through ec, and stops at the first foreign character, so
// "80a" fails because ptr is not at the end. The number is stored before its range is checked:
// read value only after true.
bool ReadInt(const std::string& text, long long lo, long long hi, long long& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

// Wants exactly YYYY-MM-DD with leading zeros, such as 2007-03-09. The length is tested first, so
// that the fixed positions below exist.
bool ReadDay(const std::string& text, gen::TGenDay& day) {
  long long y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ReadInt(text.substr(0, 4), 1900, 9999, y) || !ReadInt(text.substr(5, 2), 1, 12, m) ||
      !ReadInt(text.substr(8, 2), 1, 31, d))
    return false;
  // Written only once all three parts have passed, so a refused text leaves day as it was.
  day.Year = static_cast<int>(y);
  day.Month = static_cast<int>(m);
  day.Day = static_cast<int>(d);
  return true;
}

// The prefix goes into every address of the pages: plain path characters only.
bool GoodPrefix(const std::string& p) {
  // The size test must come first: front() and back() need a character. "/" alone passes, being
  // both first and last, while "/forum" fails for want of its closing slash.
  if (p.size() < 1 || p.front() != '/' || p.back() != '/') return false;
  if (p.find("//") != std::string::npos) return false;
  for (const char c : p)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
          c == '-' || c == '_' || c == '.'))
      return false;
  return true;
}

// http(s)://host[:port] then the forum's own path: a proxy passes the path
// on as it is. It goes into the markup, so no quote or bracket of HTML.
bool GoodPublicUrl(const std::string& url, const std::string& prefix) {
  std::size_t at = 0;
  for (const char* scheme : {"http://", "https://"})
    if (url.rfind(scheme, 0) == 0) at = std::string(scheme).size();
  if (at == 0) return false;
  const std::size_t path = url.find('/', at);
  if (path == std::string::npos || path == at || url.compare(path, std::string::npos, prefix) != 0)
    return false;
  // Only the host and port are left to check, as the path has just been matched with the prefix.
  // Colon and square brackets allow a port and an IPv6 address.
  for (std::size_t i = at; i < path; ++i) {
    const char c = url[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '-' || c == ':' || c == '[' || c == ']'))
      return false;
  }
  return true;
}

}  // namespace

bool ParseFaultRule(const std::string& ruleText, TFaultRule& rule, std::string& error) {
  // The last '=' splits the rule, so "/list\?p=2=404" gives the pattern "/list\?p=2" and the mode
  // "404". An '=' at position 0 would mean an empty pattern and is refused.
  const auto eq = ruleText.rfind('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--fault wants REGEX=MODE, got '" + ruleText + "'";
    return false;
  }
  const std::string mode = ruleText.substr(eq + 1);
  if (!ParseFaultMode(mode, rule.Mode)) {
    // The modes are listed by hand here and again in DemoUsage; a change to what ParseFaultMode
    // takes needs both texts changed.
    error = "unknown fault mode '" + mode +
            "' (drip, cut, 500, 404, truncjpeg, corruptjpeg, giantjpeg, garbage, endless)";
    return false;
  }
  rule.Pattern = ruleText.substr(0, eq);
  // std::regex throws on a bad pattern. Catching it here makes it an ordinary error message, like
  // that of any other bad argument.
  try {
    rule.Regex = std::regex(rule.Pattern, std::regex::ECMAScript);
  } catch (const std::regex_error& e) {
    error = "bad pattern '" + rule.Pattern + "': " + e.what();
    return false;
  }
  return true;
}

bool ParseDemoCommand(const std::vector<std::string>& args, TDemoCommand& out, std::string& error) {
  TDemoOptions& o = out.Options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The options without a value come before the test for a following argument, so they may stand
    // last. Help does not end the walk: a bad argument after it still makes the parse fail.
    if (arg == "--help" || arg == "-h") {
      out.Help = true;
      continue;
    }
    if (arg == "--quiet") {
      o.Log = false;
      continue;
    }
    if (arg.rfind("--", 0) != 0 || i + 1 >= args.size()) {
      error =
          arg.rfind("--", 0) == 0 ? arg + " wants a value" : "unexpected argument '" + arg + "'";
      return false;
    }
    // Steps i past the value, so the loop goes on with the next option.
    const std::string& value = args[++i];
    long long n = 0;
    // Leaves the number in n on success and the message in error on failure. The limits passed by
    // each branch also make its cast lossless: a seed goes up to 4294967295, the largest 32-bit
    // value.
    auto number = [&](long long lo, long long hi) {
      if (ReadInt(value, lo, hi, n)) return true;
      error = arg + " wants a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi) + ", got '" + value + "'";
      return false;
    };
    if (IsFarLinkOption(arg)) {
      if (!ParseFarLinkOption(arg, value, o.Link, error)) return false;
    } else if (arg == "--port") {
      if (!number(0, 65535)) return false;
      out.Port = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!number(0, 4294967295LL)) return false;
      o.Seed = static_cast<std::uint32_t>(n);
    } else if (arg == "--board-size") {
      if (!number(1, kMaxBoardSize)) return false;
      o.BoardSize = static_cast<int>(n);
    } else if (arg == "--topic-size") {
      if (!number(1, kMaxTopicSize)) return false;
      o.TopicSize = static_cast<int>(n);
    } else if (arg == "--per-page-board") {
      if (!number(1, 1000)) return false;
      o.PerPageBoard = static_cast<int>(n);
    } else if (arg == "--per-page-topic") {
      if (!number(1, 1000)) return false;
      o.PerPageTopic = static_cast<int>(n);
    } else if (arg == "--drip-bytes") {
      if (!number(1, 1 << 20)) return false;
      o.DripBytes = static_cast<int>(n);
    } else if (arg == "--drip-ms") {
      if (!number(1, 60000)) return false;
      o.DripIntervalMs = static_cast<int>(n);
    } else if (arg == "--prefix") {
      if (!GoodPrefix(value)) {
        error =
            "--prefix wants a path such as /forum/ (letters, digits, - _ . /), got '" + value + "'";
        return false;
      }
      o.Prefix = value;
    } else if (arg == "--today") {
      if (!ReadDay(value, o.Today)) {
        error = "--today wants YYYY-MM-DD, got '" + value + "'";
        return false;
      }
      out.TodayGiven = true;
    } else if (arg == "--fault") {
      TFaultRule rule;
      if (!ParseFaultRule(value, rule, error)) return false;
      // Rules add up in the order given, and that order matters since the first match applies. The
      // other options overwrite, so a repeated one keeps its last value.
      o.Faults.push_back(std::move(rule));
    } else if (arg == "--port-file") {
      out.PortFile = value;
    } else if (arg == "--public-url") {
      o.PublicUrl = value;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Done after the loop so that --prefix may stand before or after --public-url. An empty address
  // counts as none given.
  if (!o.PublicUrl.empty() && !GoodPublicUrl(o.PublicUrl, o.Prefix)) {
    error = "--public-url wants http:// or https://, a host and the forum's path " + o.Prefix +
            ", got '" + o.PublicUrl + "'";
    return false;
  }
  return true;
}

// The defaults shown are plain text, not read from TDemoOptions, so they must be changed together
// with the real ones.
std::string DemoUsage() {
  return "usage: qfb-demo-forum [--port N] [--seed S] [--board-size N] [--topic-size N]\n"
         "                      [--per-page-board N] [--per-page-topic N] [--prefix /forum/]\n"
         "                      [--today YYYY-MM-DD] [--fault REGEX=MODE ...]\n"
         "                      [--drip-bytes N] [--drip-ms N] [--port-file FILE] [--quiet]\n"
         "                      [--public-url URL]\n"
         "                      [--rtt-ms N] [--mbit R] [--handshake-rtts N]\n"
         "\n"
         "Serves the 20 boards of the forum, their topics and pictures on 127.0.0.1.\n"
         "  --port N          0 (the default) takes a free port\n"
         "  --seed S          the same seed (and --today) gives the same forum, byte for byte\n"
         "  --board-size N    discussions of every board (default: each board its own, 60-1500)\n"
         "  --topic-size N    messages of every topic (default: each topic its own)\n"
         "  --per-page-board  discussions per board page (50; the reader's nNbDiscPForum)\n"
         "  --per-page-topic  messages per topic page (40; the reader's nNbMessPDisc)\n"
         "  --today           the forum's today, for \"Aujourd'hui\" and \"Hier\" (default: "
         "today)\n"
         "  --fault R=MODE    requests whose path matches the regular expression R get MODE:\n"
         "                    drip, cut, 500, 404, truncjpeg, corruptjpeg, giantjpeg, garbage,\n"
         "                    endless; the first matching rule applies\n"
         "  --drip-bytes N    bytes per drip step (64), --drip-ms N: pause between steps (100)\n"
         "  --port-file FILE  write the port there once listening\n"
         "  --public-url URL  the forum's address in its pages when a proxy serves it\n"
         "                    (https://127.0.0.1:8443/forum/; the path is --prefix)\n"
         "  --quiet           no line per request on standard error\n" +
         FarLinkUsage();
}

}  // namespace qfb::demo
