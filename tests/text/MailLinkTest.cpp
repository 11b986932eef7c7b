/*
 * Checks SafeMailLink against a table of links and the text each must come back as: the address
 * stays, and of the parts after the question mark only those named subject, body or cc are kept,
 * in their order.
 */
#include "text/MailLink.h"

#include <gtest/gtest.h>

namespace qfb {
namespace {

TEST(MailLink, OnlyTheAddressAndTheMessagePartsPass) {
  // A part's name is matched whatever its case and after percent-decoding, yet kept as written:
  // %73ubject counts as subject and passes unchanged. When no part is left, the question mark goes
  // too.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"mailto:a@b.fr", "mailto:a@b.fr"},
      {"mailto:a@b.fr?subject=QFB v 1.00", "mailto:a@b.fr?subject=QFB v 1.00"},
      {"mailto:a@b.fr?attach=/etc/passwd", "mailto:a@b.fr"},
      {"mailto:a@b.fr?subject=x&attach=/etc/passwd&body=y", "mailto:a@b.fr?subject=x&body=y"},
      {"mailto:a@b.fr?attach=/etc/passwd&CC=c@d.fr", "mailto:a@b.fr?CC=c@d.fr"},
      // Spelled so that a mail program still reads "attach".
      {"mailto:a@b.fr?ATTACH=/x&%61ttach=/y&Attachment=/z", "mailto:a@b.fr"},
      {"mailto:a@b.fr?%73ubject=hi", "mailto:a@b.fr?%73ubject=hi"},
      {"mailto:a@b.fr?bcc=e@f.fr&to=g@h.fr&subject", "mailto:a@b.fr?subject"},
      {"mailto:a@b.fr?subject=x#attach=/y", "mailto:a@b.fr?subject=x"},
      {"MAILTO:a@b.fr?attach=/x", "MAILTO:a@b.fr"},
      {"mailto:", "mailto:"},
      {"mailto:?attach=/x", "mailto:"},
      {"mailto:a@b.fr?", "mailto:a@b.fr"},
      {"mailto:a@b.fr?subject=%&body=%4", "mailto:a@b.fr?subject=%&body=%4"},
      // Not mail: untouched.
      {"http://x/?attach=/etc/passwd", "http://x/?attach=/etc/passwd"},
      {"mail", "mail"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeMailLink(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qfb
