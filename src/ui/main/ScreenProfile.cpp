/*
 * Fetches the colour profile from the X server in two blocking round trips, one for the property's
 * atom and one for its value, and hands the bytes to the colour transform once per process. Each
 * check that fails on the way yields an empty string.
 */
#include "ui/main/ScreenProfile.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "image/ColourTransform.h"

namespace qfb {

std::string ReadScreenProfile() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return {};
  const char name[] = "_ICC_PROFILE";
  // The 1 asks for the atom only if it exists already, so the lookup creates nothing on the
  // server. xcb replies are allocated with malloc, hence free.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr), std::free);
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
  if (!atom || atom->atom == XCB_ATOM_NONE || !screen.rem) return {};
  // Asked in 32-bit units: a profile up to the largest we would use.
  const std::uint32_t longs = static_cast<std::uint32_t>(kMaxIccProfileBytes / 4);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, screen.data->root, atom->atom,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
                             nullptr),
      std::free);
  // A bytes_after above 0 means the property is longer than was asked for; a part of a profile is
  // of no use, so it is refused whole.
  if (!reply || reply->format != 8 || reply->bytes_after > 0) return {};
  const int length = xcb_get_property_value_length(reply.get());
  if (length <= 0) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(length));
}

void UseScreenProfile() {
  // The initialiser of the static runs on the first call alone; a profile changed later is not
  // picked up.
  static const bool done = [] {
    TColourTransform::SetScreenProfile(ReadScreenProfile());
    return true;
  }();
  (void)done;
}

}  // namespace qfb
