#include "text/Address.h"

#include <gtest/gtest.h>

namespace qfb {
namespace {

TEST(Address, OnlyWebAndMailAddressesWrittenAsTheyStandMayOpen) {
  struct {
    const char* Address;
    bool Open;
  } const cases[] = {
      {"http://x", true},
      {"HTTP://X", true},
      {"https://www.example.com/a?b=c#d", true},
      {"HtTpS://example.com", true},
      {"http://user@example.com:8080/", true},
      {"http://[::1]:8080/", true},
      {"http://example.com/chemin avec blanc", true},  // blanks after the host are the page's
      {"mailto:someone@example.com", true},
      {"MAILTO:someone@example.com?subject=QFB v 1.00", true},
      // Blanks are never trimmed: what is judged is what would open.
      {" http://x", false},
      {"\thttp://x", false},
      {"\r\nhttp://x", false},
      {" mailto:a@b", false},
      // A scheme with nothing behind it.
      {"http://", false},
      {"https://", false},
      {"http:///etc/passwd", false},
      {"http://?q", false},
      {"http://user@/", false},
      {"http://:80/", false},
      {"http://[]/", false},
      {"http:// x/", false},
      {"mailto:", false},
      {"mailto:?subject=x", false},
      {"mailto: a@b", false},
      // Other schemes, or none.
      {"http:/x", false},
      {"http:x", false},
      {"httpx://x", false},
      {"ftp://x", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto", false},
      {"www.example.com", false},
      {"/usr/bin/xterm", false},
      {"C:\\Windows\\notepad.exe", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsOpenableAddress(c.Address), c.Open) << '"' << c.Address << '"';
}

}  // namespace
}  // namespace qfb
