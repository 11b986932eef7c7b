#pragma once
// The lines of a page as views into one buffer the object holds: the file
// mapped, or its bytes read once, never a string per line. A board of
// 150,000 discussions has millions of lines; one string each cost more than
// twice the file and most of the parse.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextTools.h"

namespace qfb {

// Lines as SplitLines cuts them: a line ends at CR LF, a lone LF or a lone
// CR; no empty last line after a final break; a NUL byte reads as a space.
class TLines final {
 public:
  class TIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    TIterator() = default;
    TIterator(const TLines* lines, std::size_t i) : Lines_(lines), Index_(i) {}
    std::string_view operator*() const { return (*Lines_)[Index_]; }
    std::string_view operator[](difference_type n) const {
      return (*Lines_)[Index_ + static_cast<std::size_t>(n)];
    }
    TIterator& operator++() { return ++Index_, *this; }
    TIterator& operator--() { return --Index_, *this; }
    TIterator operator++(int) { return {Lines_, Index_++}; }
    TIterator operator--(int) { return {Lines_, Index_--}; }
    TIterator& operator+=(difference_type n) {
      Index_ = static_cast<std::size_t>(static_cast<difference_type>(Index_) + n);
      return *this;
    }
    TIterator& operator-=(difference_type n) { return *this += -n; }
    friend TIterator operator+(TIterator it, difference_type n) { return it += n; }
    friend TIterator operator+(difference_type n, TIterator it) { return it += n; }
    friend TIterator operator-(TIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const TIterator& a, const TIterator& b) {
      return static_cast<difference_type>(a.Index_) - static_cast<difference_type>(b.Index_);
    }
    friend bool operator==(const TIterator& a, const TIterator& b) { return a.Index_ == b.Index_; }
    friend auto operator<=>(const TIterator& a, const TIterator& b) {
      return a.Index_ <=> b.Index_;
    }

   private:
    const TLines* Lines_ = nullptr;
    std::size_t Index_ = 0;
  };

  TLines() = default;
  // Takes the text over; beyond 4 GiB it throws std::length_error.
  explicit TLines(std::string text);
  // The lines of a file mapped private and read-only, size bytes at data,
  // released with munmap. Its pages are never copied unless a NUL must
  // become a space.
  static TLines OfMapping(void* data, std::size_t size);

  std::size_t size() const { return Ends_.size(); }
  bool empty() const { return Ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const char* d = Data();
    const std::size_t start = i == 0 ? 0 : NextStart(d, Ends_[i - 1]);
    return std::string_view(d + start, Ends_[i] - start);
  }
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, size()}; }
  std::reverse_iterator<TIterator> rbegin() const { return std::reverse_iterator(end()); }
  std::reverse_iterator<TIterator> rend() const { return std::reverse_iterator(begin()); }

  // Copies, for callers that change their lines.
  TStringList ToList() const;

 private:
  const char* Data() const { return Map_ ? static_cast<const char*>(Map_.get()) : Text_.data(); }
  std::size_t Size() const { return Map_ ? MapSize_ : Text_.size(); }
  // A line's end is its break (or the end of the text): the next line
  // starts after it, past both bytes of a CR LF.
  std::size_t NextStart(const char* d, std::size_t end) const {
    return end + (d[end] == '\r' && end + 1 < Size() && d[end + 1] == '\n' ? 2 : 1);
  }
  // Indexes the lines; true when the text holds a NUL, which the caller
  // turns into a space (the lines end where they did).
  bool Index(const char* data, std::size_t size);

  std::string Text_;
  std::shared_ptr<void> Map_;  // shared by copies: nothing writes to it after the index
  std::size_t MapSize_ = 0;
  std::vector<std::uint32_t> Ends_;
};

// The lines of a list joined by LF and cut again, as a file of them reads.
TLines LinesOf(const TStringList& list);

}  // namespace qfb
