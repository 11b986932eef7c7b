#pragma once
// A picture shrunk by averaging the pixels each new pixel covers: what a
// thumbnail is made of, without Qt.
#include "image/JpegCodec.h"

namespace qfb {

// image brought to w x h (each at least 1, at most the image's own side);
// the image as it is when it already has that size.
TDecodedImage ShrinkImage(const TDecodedImage& image, int w, int h);

}  // namespace qfb
