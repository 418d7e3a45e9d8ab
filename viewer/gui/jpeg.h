// JPEG pictures of a GL view: libjpeg's version-62 interface, quality 100.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "viewer/gui/image.h"

namespace orvane {

// Compresses an RGB picture whose rows (row_size bytes apart, 3 bytes a
// pixel) are stored bottom row first, writing the top row first. The file
// is written beside and renamed over, so a failed save leaves an existing
// file whole. False after "Can't open screen capture file '%s'" on err.
bool write_jpeg_bottom_up(const std::string& path, const std::uint8_t* rows, int width, int height,
                          int row_size, std::ostream& err);

// Decodes a JPEG file into RGB rows from the top; false when it cannot be
// read.
bool read_jpeg(const std::string& path, RgbImage& img);

// Reads the rectangle at (x, y), width x height pixels, of the current GL
// read buffer and writes it as a JPEG file; 1 written, 0 when it cannot be
// written (reported on standard error).
int CaptureGLBufferToJPEG(const std::string& path, int x, int y, int width, int height);

}  // namespace orvane
