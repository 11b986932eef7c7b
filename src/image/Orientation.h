#pragma once
// The EXIF orientation of a picture: how the camera was held. Pictures are
// shown turned as their orientation says, as every browser shows them; the
// file itself is never changed.
//   1 as stored      2 mirrored left-right   3 turned half a turn
//   4 mirrored top-bottom                    5 mirrored along the diagonal
//   6 turned a quarter clockwise             7 mirrored along the other diagonal
//   8 turned a quarter counter-clockwise
#include <cstddef>

#include "image/ImageGeometry.h"

namespace qfb {

struct TDecodedImage;

// The orientation an EXIF block (or a JPEG starting with one) gives, read
// with libexif; 1 when it gives none or a value outside 1..8.
int ReadExifOrientation(const void* data, std::size_t size);

// Orientations 5 to 8 swap width and height.
bool OrientationSwapsSides(int orientation);
TSize OrientedSize(TSize stored, int orientation);

// Turns the pixels as orientation says; any other value leaves them.
void ApplyOrientation(TDecodedImage& image, int orientation);

}  // namespace qfb
