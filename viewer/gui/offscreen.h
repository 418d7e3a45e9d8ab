// An offscreen GL context without a window: EGL on Mesa's surfaceless
// platform, compatibility profile, drawing into a framebuffer object of
// w x h pixels with a depth buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class OffscreenGL {
 public:
  // Check ok() afterwards; error() says why it failed.
  OffscreenGL(int w, int h);
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // RGB rows from the top, 3 bytes a pixel.
  std::vector<std::uint8_t> read_rgb() const;

 private:
  int w_, h_;
  bool ok_ = false;
  std::string error_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
};

// RGB rows from the top of the framebuffer bound for reading.
std::vector<std::uint8_t> read_rgb_pixels(int w, int h);

}  // namespace orvane
