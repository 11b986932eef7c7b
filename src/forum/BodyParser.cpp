#include "forum/BodyParser.h"

#include <algorithm>
#include <vector>

namespace qfb {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Indexed by TTagKind.
constexpr std::string_view kOpen[2] = {"<img src=\"", "<a href=\""};
constexpr std::string_view kClose[2] = {">", "</a>"};

constexpr std::string_view kQuoteHeader = "<div class=\"quoteheader\">";
constexpr std::string_view kQuote = "<div class=\"quote\">";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// SkipPast trimming the left only. Every marker sought after it ends with a
// character above 32, so the blanks at the right end never change a result
// and are not rescanned for each tag.
bool CutPastLeft(std::string_view marker, std::string_view& s) {
  std::size_t p = marker.empty() ? npos : s.find(marker);
  if (p == npos) return false;
  s = TrimLeftView(s.substr(p + marker.size()));
  return true;
}

std::int64_t TextsLength(const TEnrContDisc& m) {
  std::int64_t n = 0;
  for (const auto& t : m.Texts) n += static_cast<std::int64_t>(t.Text.size()) + 2;
  return n;
}

void RecordLinkAt(TEnrContDisc& m, std::uint8_t segKind, std::int64_t start, const std::string& url,
                  std::int64_t length) {
  TEnrLien lien;
  lien.Start = static_cast<std::int32_t>(start);
  lien.Length = static_cast<std::int32_t>(length);
  lien.Url = url;
  m.Links.push_back(std::move(lien));
  if (segKind == kTextPlain && IsJpegAddress(url)) {
    std::size_t slash = url.rfind('/');
    TEnrImage img;
    img.Kind = kImageOfText;
    img.Url = url;
    img.Label = slash == npos ? url : url.substr(slash + 1);
    m.Images.push_back(std::move(img));
  }
}

// The visible text of a link recorded on the line being edited, in line
// positions, so that later edits of the line can move it.
struct TLineLink {
  std::size_t Index;  // in Links
  std::int64_t Begin;
  std::int64_t End;
  bool Dropped = false;
};

// The tag at [from, to) of the line became length characters. A link whose
// whole text was inside the tag goes with it (the tag's own link, if any,
// takes that place); one that reaches into the tag covers what it became.
// A dropped link is still moved: the pending shift of TLineLinks needs the
// links in line order.
void MapReplace(TLineLink& l, std::int64_t from, std::int64_t to, std::int64_t length) {
  if (l.Begin >= from && l.End <= to) l.Dropped = true;
  const std::int64_t d = length - (to - from);
  l.Begin = l.Begin < from ? l.Begin : (l.Begin >= to ? l.Begin + d : from);
  l.End = l.End <= from ? l.End : (l.End >= to ? l.End + d : from + length);
}

// Only [from, to) of the line is kept; a link whose text went is dropped.
void MapCut(TLineLink& l, std::int64_t from, std::int64_t to) {
  if (l.Dropped) return;
  std::int64_t b = std::max(l.Begin, from), e = std::min(l.End, to);
  if (e <= b) {
    l.Dropped = true;
  } else {
    l.Begin = b - from;
    l.End = e - from;
  }
}

// The links of one line while its tags are replaced. Within a pass the tags
// are replaced from left to right, so the links of the link pass that lie to
// the right of a picture move together: one pending shift serves them all
// and a line of many links and smileys stays linear. Anything unusual (a cut
// line, a visible text that brings a new marker) falls back to moving every
// link at each edit.
class TLineLinks final {
 public:
  void BeginPass() {
    Flatten();
    Next_ = 0;
  }

  void Replace(std::int64_t from, std::int64_t to, std::int64_t length) {
    if (Messy_) {
      for (auto& l : Ordered_) MapReplace(l, from, to, length);
      for (auto& l : Fixed_) MapReplace(l, from, to, length);
      return;
    }
    while (Next_ < Ordered_.size() && Ordered_[Next_].End + Pending_ <= from) {
      Ordered_[Next_].Begin += Pending_;
      Ordered_[Next_].End += Pending_;
      ++Next_;
    }
    const std::int64_t d = length - (to - from);
    for (std::size_t i = Next_; i < Ordered_.size() && Ordered_[i].Begin + Pending_ < to; ++i) {
      TLineLink& l = Ordered_[i];
      l.Begin += Pending_;
      l.End += Pending_;
      MapReplace(l, from, to, length);
      l.Begin -= Pending_ + d;
      l.End -= Pending_ + d;
    }
    Pending_ += d;
  }

  void Cut(std::int64_t from, std::int64_t to) {
    Unusual();
    for (auto& l : Ordered_) MapCut(l, from, to);
    for (auto& l : Fixed_) MapCut(l, from, to);
  }

  void Unusual() {
    Flatten();
    Messy_ = true;
  }

  // A link of the link pass (left to right) or of the picture pass (left of
  // every later edit of that pass).
  void Add(std::size_t index, std::int64_t begin, std::int64_t end, bool linkPass) {
    if (linkPass)
      Ordered_.push_back({index, begin - Pending_, end - Pending_});
    else
      Fixed_.push_back({index, begin, end});
  }

  template <typename F>
  void ForEach(F f) {
    Flatten();
    for (const auto& l : Ordered_) f(l);
    for (const auto& l : Fixed_) f(l);
  }

 private:
  void Flatten() {
    for (std::size_t i = Next_; i < Ordered_.size(); ++i) {
      Ordered_[i].Begin += Pending_;
      Ordered_[i].End += Pending_;
    }
    Pending_ = 0;
    Next_ = Ordered_.size();
  }

  std::vector<TLineLink> Ordered_, Fixed_;
  std::size_t Next_ = 0;
  std::int64_t Pending_ = 0;
  bool Messy_ = false;
};

// A line under replacement: its text is Out_ followed by Rest_. Out_ never
// holds a whole opening marker, so the search for the first tag starts near
// its end and a line of many tags costs about its length, not tags x length.
class TLineEditor final {
 public:
  explicit TLineEditor(std::string text) : Buf_(std::move(text)), Rest_(Buf_) {}
  TLineEditor(const TLineEditor&) = delete;
  TLineEditor& operator=(const TLineEditor&) = delete;

  std::size_t Size() const { return Out_.size() + Rest_.size(); }

  // Before a pass for another marker, which Out_ may hold.
  void Restart() {
    Out_.append(Rest_);
    Buf_ = std::move(Out_);
    Out_.clear();
    Rest_ = Buf_;
  }

  std::size_t Find(std::string_view marker) const {
    std::size_t keep = std::min(Out_.size(), marker.size() - 1);
    if (keep > 0) {
      std::string joint = Out_.substr(Out_.size() - keep);
      joint.append(Rest_.substr(0, marker.size() - 1));
      std::size_t j = joint.find(marker);
      if (j != npos) return Out_.size() - keep + j;
    }
    std::size_t r = Rest_.find(marker);
    return r == npos ? npos : Out_.size() + r;
  }

  // The text from pos to the end; pos lies past Out_ (after a marker's start).
  std::string_view From(std::size_t pos) const { return Rest_.substr(pos - Out_.size()); }

  // Replaces [from, to) by v, a view of this line or of anything else that
  // outlives the call. to lies past Out_.
  // False when the edit made a marker (v brought one along, or joined with
  // its neighbours into one), which must then be scanned again.
  bool Replace(std::size_t from, std::size_t to, std::string_view v, std::string_view marker) {
    std::string_view suffix = Rest_.substr(std::min(Rest_.size(), to - Out_.size()));
    if (from <= Out_.size())
      Out_.resize(from);
    else
      Out_.append(Rest_.substr(0, from - Out_.size()));
    std::size_t check = from >= marker.size() - 1 ? from - (marker.size() - 1) : 0;
    Out_.append(v);
    std::size_t again = Out_.find(marker, check);
    if (again == npos) {
      // The end of v and the start of the suffix may make one together.
      const std::size_t keep =
          std::min(Out_.size() - std::min(check, Out_.size()), marker.size() - 1);
      std::string joint = Out_.substr(Out_.size() - keep);
      joint.append(suffix.substr(0, marker.size() - 1));
      const std::size_t j = joint.find(marker);
      if (j == npos) {
        Rest_ = suffix;
        return true;
      }
      again = Out_.size() - keep + j;
    }
    std::string next = Out_.substr(again);
    next.append(suffix);
    Out_.resize(again);
    Buf_ = std::move(next);
    Rest_ = Buf_;
    return false;
  }

  // Keeps only keep, a view of the unfinished part.
  void Cut(std::string_view keep) {
    Out_.clear();
    Rest_ = keep;
  }

  std::string Take() && {
    Out_.append(Rest_);
    return std::move(Out_);
  }

 private:
  std::string Buf_;
  std::string Out_;
  std::string_view Rest_;
};

struct TBodyWriter {
  TEnrContDisc& Msg;
  std::string_view PrefURL;
  std::int64_t TextEnd;  // characters of the shown text so far, line breaks included
};

// One ReplaceFirstTag on the editor. With links given, the link recorded is
// also tracked there and gets its Start when the line is finished.
std::string Step(TBodyWriter& w, std::uint8_t segKind, TLineEditor& ed, TTagKind tag, bool readOnly,
                 TLineLinks* links) {
  const std::string_view open = kOpen[static_cast<int>(tag)];
  const std::string_view close = kClose[static_cast<int>(tag)];
  const std::size_t p0 = ed.Find(open);
  if (p0 == npos) return {};
  const std::string_view after = ed.From(p0 + open.size());
  const std::string_view rest = TrimLeftView(after);
  const std::size_t restPos = p0 + open.size() + (after.size() - rest.size());
  const std::size_t posC = rest.find(close);
  const std::size_t q = posC == npos ? npos : rest.find('"');
  if (q == npos || readOnly) {
    // A broken tag leaves only what follows its opening marker.
    std::string addr(q == npos ? std::string_view() : rest.substr(0, q));
    std::string_view keep = TrimView(rest);
    if (links)
      links->Cut(static_cast<std::int64_t>(restPos),
                 static_cast<std::int64_t>(restPos + keep.size()));
    ed.Cut(keep);
    if (readOnly) return addr;
    return ed.Find(open) == npos ? std::string() : std::string("*");
  }
  const std::string_view a = rest.substr(0, q);
  // Where the closing marker really ends, blanks after the opening one included.
  const std::size_t tagEnd = restPos + posC + close.size();

  std::string addr(a);
  std::string_view v;
  if (addr.empty() || IsSmileyAddress(addr, w.PrefURL)) {
    addr.clear();
  } else {
    if (tag == TTagKind::Link) {
      std::string_view s = rest;
      if (CutPastLeft("\">", s)) {
        const std::string_view content = s.substr(0, s.find("</a>"));
        const std::string_view img = kOpen[static_cast<int>(TTagKind::Picture)];
        std::size_t ip = content.find(img);
        if (ip != npos && content.find('>', ip + img.size()) != npos) {
          CutPastLeft(img, s);
          std::size_t qq = s.find('"');
          if (qq != npos) {
            std::string_view pic = s.substr(0, qq);
            if (!pic.empty() && !IsSmileyAddress(pic, w.PrefURL)) {
              TEnrImage image;
              image.Kind = kImageOfText;
              image.Url = std::string(pic);
              image.Label = addr;
              w.Msg.Images.push_back(std::move(image));
            }
          }
          CutPastLeft(">", s);
        }
        std::size_t ce = s.find("</a>");
        if (ce != npos) v = s.substr(0, ce);
      }
    }
    if (v.empty()) v = a;
  }
  if (links)
    links->Replace(static_cast<std::int64_t>(p0), static_cast<std::int64_t>(tagEnd),
                   static_cast<std::int64_t>(v.size()));
  if (!addr.empty()) {
    const auto len = static_cast<std::int64_t>(v.size());
    RecordLinkAt(w.Msg, segKind, w.TextEnd + static_cast<std::int64_t>(p0), addr, len);
    if (links)
      links->Add(w.Msg.Links.size() - 1, static_cast<std::int64_t>(p0),
                 static_cast<std::int64_t>(p0) + len, tag == TTagKind::Link);
  }
  if (!ed.Replace(p0, tagEnd, v, open) && links) links->Unusual();
  if (ed.Find(open) != npos) return "*";
  return addr;
}

// Whether the line holds an opening marker of a link or a picture.
bool HasTag(std::string_view line) {
  for (std::size_t p = line.find('<'); p != npos; p = line.find('<', p + 1)) {
    const std::string_view tail = line.substr(p);
    if (tail.starts_with(kOpen[0]) || tail.starts_with(kOpen[1])) return true;
  }
  return false;
}

void AddLine(TBodyWriter& w, std::uint8_t kind, std::string_view line) {
  if (!HasTag(line)) {
    w.TextEnd += static_cast<std::int64_t>(line.size()) + 2;
    AddSegment(w.Msg, kind, std::string(line));
    return;
  }
  const std::size_t firstLink = w.Msg.Links.size();
  // Each step takes away an opening marker; the bounds only stop crafted
  // lines whose visible texts keep bringing new ones.
  const std::size_t maxSteps = line.size() + 16;
  const std::size_t maxSize = line.size() * 4 + 4096;
  TLineEditor ed{std::string(line)};
  TLineLinks links;
  for (TTagKind tag : {TTagKind::Link, TTagKind::Picture}) {
    links.BeginPass();
    ed.Restart();
    for (std::size_t n = 0; n < maxSteps && ed.Size() <= maxSize; ++n)
      if (Step(w, kind, ed, tag, false, &links).empty()) break;
  }
  std::string text = std::move(ed).Take();

  std::vector<bool> gone(w.Msg.Links.size() - firstLink, false);
  bool dropped = false;
  links.ForEach([&](const TLineLink& l) {
    if (l.Dropped) {
      dropped = gone[l.Index - firstLink] = true;
      return;
    }
    TEnrLien& lien = w.Msg.Links[l.Index];
    lien.Start = static_cast<std::int32_t>(w.TextEnd + l.Begin);
    lien.Length = static_cast<std::int32_t>(l.End - l.Begin);
  });
  if (dropped) {
    std::size_t out = firstLink;
    for (std::size_t i = firstLink; i < w.Msg.Links.size(); ++i)
      if (!gone[i - firstLink]) {
        if (out != i) w.Msg.Links[out] = std::move(w.Msg.Links[i]);
        ++out;
      }
    w.Msg.Links.resize(out);
  }
  w.TextEnd += static_cast<std::int64_t>(text.size()) + 2;
  AddSegment(w.Msg, kind, std::move(text));
}

void AddLines(TBodyWriter& w, std::uint8_t kind, std::string_view text) {
  ForEachSplit(text, "<br />", [&](std::string_view line) { AddLine(w, kind, line); });
}

// The divisions open at a point of the body, innermost last. Other
// divisions count too: the board software writes centred text, code and the
// like as divisions inside quotations, and their ends must not end the
// quotation.
class TDivisions final {
 public:
  void Open(bool quotation) {
    Open_.push_back(quotation);
    if (quotation) ++Quoted_;
  }
  void Close() {
    if (Open_.empty()) return;
    if (Open_.back()) --Quoted_;
    Open_.pop_back();
  }
  bool Quoted() const { return Quoted_ > 0; }

 private:
  std::vector<bool> Open_;
  std::size_t Quoted_ = 0;
};

// Tags taken out, blanks trimmed. A '<' that opens no tag stays.
std::string WithoutTags(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t lt; (lt = s.find('<', i)) != npos;) {
    const char c = lt + 1 < s.size() ? s[lt + 1] : '\0';
    const bool tag = c == '/' || c == '!' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!tag) {
      out.append(s.substr(i, lt + 1 - i));
      i = lt + 1;
      continue;
    }
    const std::size_t gt = s.find('>', lt + 1);
    if (gt == npos) break;  // no tag can end further on
    out.append(s.substr(i, lt - i));
    i = gt + 1;
  }
  out.append(s.substr(i));
  return std::string(TrimView(out));
}

// A quotation header: text is what follows its opening marker up to the end
// of its division.
void AddHeader(TBodyWriter& w, std::string_view text, const TodayFunc& today) {
  std::string p(text);
  if (!SkipPast("Citation de: ", p)) return;
  const std::size_t le = p.find(" le ");
  std::string header;
  if (le != npos) {
    header = WithoutTags(std::string_view(p).substr(0, le));
    if (!SkipPast(" le ", p)) return;
    const auto date = ParseForumDate(p, "</a>", 4, today);
    if (!date) return;
    header += " le " + DateTimeText(*date);
  } else {
    header = WithoutTags(p);
  }
  header += " :";
  w.TextEnd += static_cast<std::int64_t>(header.size()) + 2;
  AddSegment(w.Msg, kTextQuote, std::move(header));
}

// One piece of the body between two division ends. Its text is cut at the
// quotation markers: text inside any open quotation is quoted, the rest is
// the author's own. A header takes the rest of its piece.
void AddPiece(TBodyWriter& w, std::string_view rest, TDivisions& divisions,
              const TodayFunc& today) {
  constexpr std::string_view kDiv = "<div";
  bool afterMarker = false;
  for (;;) {
    std::size_t at = npos;
    bool header = false;
    for (std::size_t from = 0; (at = rest.find(kDiv, from)) != npos; from = at + kDiv.size()) {
      const std::string_view tail = rest.substr(at);
      if (tail.starts_with(kQuoteHeader) || tail.starts_with(kQuote)) {
        header = tail.starts_with(kQuoteHeader);
        break;
      }
      if (tail.size() > kDiv.size() && (tail[kDiv.size()] == '>' || IsBlank(tail[kDiv.size()])))
        divisions.Open(false);
    }
    std::string_view text = rest.substr(0, at);
    // As cutting past a marker does: what follows it is trimmed.
    if (afterMarker) text = at == npos ? TrimView(text) : TrimLeftView(text);
    if (!text.empty()) AddLines(w, divisions.Quoted() ? kTextQuote : kTextPlain, text);
    if (at == npos) return;
    divisions.Open(true);
    if (header) {
      AddHeader(w, rest.substr(at + kQuoteHeader.size()), today);
      return;
    }
    rest = rest.substr(at + kQuote.size());
    afterMarker = true;
  }
}

}  // namespace

bool IsSmileyAddress(std::string_view url, std::string_view prefUrl) {
  constexpr std::string_view kSmileys = "Smileys/";
  return url.size() >= prefUrl.size() + kSmileys.size() &&
         url.substr(0, prefUrl.size()) == prefUrl &&
         url.substr(prefUrl.size(), kSmileys.size()) == kSmileys;
}

void AddSegment(TEnrContDisc& message, std::uint8_t kind, std::string text) {
  TEnrTexte t;
  t.Kind = kind;
  t.Text = std::move(text);
  message.Texts.push_back(std::move(t));
}

void AddSegments(TEnrContDisc& message, std::uint8_t kind, const std::string& text,
                 const std::string& prefUrl) {
  TBodyWriter w{message, prefUrl, TextsLength(message)};
  AddLines(w, kind, text);
}

std::string ReplaceFirstTag(TEnrContDisc& message, std::uint8_t segKind, std::string& line,
                            TTagKind tag, bool readOnly, const std::string& prefUrl) {
  TBodyWriter w{message, prefUrl, TextsLength(message)};
  TLineEditor ed(line);
  std::string result = Step(w, segKind, ed, tag, readOnly, nullptr);
  line = std::move(ed).Take();
  return result;
}

void RecordLink(TEnrContDisc& message, std::uint8_t segKind, std::int32_t offset,
                const std::string& url, std::int32_t length) {
  RecordLinkAt(message, segKind, TextsLength(message) + offset, url, length);
}

void ParseMessageBody(TEnrContDisc& message, std::string_view body, std::string_view prefUrl,
                      const TodayFunc& today) {
  TBodyWriter w{message, prefUrl, TextsLength(message)};
  // The pieces and lines below are views into the page, or into its decoded
  // copy when it has references.
  std::string decoded;
  if (body.find('&') != npos) {
    decoded = DecodeEntitiesOf(body);
    body = decoded;
  }
  TDivisions divisions;
  ForEachSplit(body, "</div>", [&](std::string_view piece) {
    AddPiece(w, piece, divisions, today);
    divisions.Close();
  });
}

void ReadAttachment(TEnrContDisc& message, const TLines& lines, std::size_t index) {
  if (index >= lines.size()) return;
  std::string line(lines[index]);
  std::string url =
      ReplaceFirstTag(message, kTextPlain, line, TTagKind::Picture, true, std::string());
  if (url.empty()) return;
  std::string label;
  if (index + 1 < lines.size()) {
    std::string_view next = lines[index + 1];
    if (SkipPast("&nbsp;", next)) {
      std::size_t e = next.find("</a>");
      if (e != npos) label = Trim(next.substr(0, e));
    }
  }
  if (label.empty()) label = "Image " + std::to_string(message.Images.size() + 1);
  TEnrImage img;
  img.Kind = kImageAttached;
  img.Url = std::move(url);
  img.Label = std::move(label);
  message.Images.push_back(std::move(img));
}

}  // namespace qfb
