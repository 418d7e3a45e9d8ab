// The drawing tests' offscreen case: a 200 x 150 context with the bitmap
// fonts and the viewer's GL state (black background), and its pictures.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "viewer/core/model.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"

namespace orvane::test {

class OffscreenCase : public ::testing::Test {
 public:
  static constexpr int kWidth = 200, kHeight = 150;

 protected:
  void SetUp() override {
    gl_ = std::make_unique<OffscreenGL>(kWidth, kHeight);
    if (!gl_->ok()) GTEST_SKIP() << "offscreen GL: " << gl_->error();
    init_fonts();
    const float bg[3] = {0, 0, 0};
    initgl(0.01f, bg);
  }
  RgbImage picture(Model& m, const ViewState& v, bool aa = false) {
    draw_frame(m, v, kWidth, kHeight, aa);
    return RgbImage{kWidth, kHeight, gl_->read_rgb()};
  }
  std::unique_ptr<OffscreenGL> gl_;
};

}  // namespace orvane::test
