/*
 * Moves RGB pixels between memory and image files through gdk-pixbuf, and compares two pictures
 * pixel by pixel. RgbImage rows are packed at 3 bytes a pixel without padding. The reader converts
 * the decoder's layout to that form, so the comparison can walk both arrays with one index.
 */
#include "viewer/gui/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>

namespace orvane {

bool write_png(const std::string& path, const RgbImage& img) {
  if (img.width <= 0 || img.height <= 0) return false;
  // The pixbuf borrows the pixels without a copy: img.rgb must hold width * height * 3 bytes and
  // stay in place until the unref.
  GdkPixbuf* pb = gdk_pixbuf_new_from_data(img.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8,
                                           img.width, img.height, img.width * 3, nullptr, nullptr);
  if (!pb) return false;
  GError* err = nullptr;
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", &err, nullptr);
  if (err) g_error_free(err);
  g_object_unref(pb);
  return ok;
}

bool read_png(const std::string& path, RgbImage& img) {
  GError* err = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), &err);
  if (!pb) {
    if (err) g_error_free(err);
    return false;
  }
  img.width = gdk_pixbuf_get_width(pb);
  img.height = gdk_pixbuf_get_height(pb);
  const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  img.rgb.resize(std::size_t(img.width) * std::size_t(img.height) * 3);
  // Source rows may be padded and may carry alpha, which is dropped. With width 5, 3 channels and
  // stride 16, pixel (1, 2) is read at 2 * 16 + 3 = 35 and stored at (2 * 5 + 1) * 3 = 33.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c)
        img.rgb[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 3 + std::size_t(c)] =
            px[std::size_t(y) * std::size_t(stride) + std::size_t(x) * std::size_t(n) + std::size_t(c)];
  g_object_unref(pb);
  return true;
}

double share_within(const RgbImage& a, const RgbImage& b, int tol) {
  // Ruling out empty pictures also keeps the final division from being 0 / 0.
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
    return 0.0;
  std::size_t good = 0;
  const std::size_t n = a.rgb.size() / 3;
  for (std::size_t i = 0; i < n; ++i) {
    bool ok = true;
    // One channel is enough to reject a pixel: with tol 2, (10, 20, 30) against (12, 20, 33) fails
    // on the last, as 3 > 2.
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(int(a.rgb[3 * i + c]) - int(b.rgb[3 * i + c])) > tol) ok = false;
    good += ok;
  }
  return double(good) / double(n);
}

}  // namespace orvane
