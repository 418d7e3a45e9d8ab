// The drawing tests' offscreen case: a 200 x 150 context with the bitmap
// fonts and the viewer's GL state (black background), and its pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

// Compares a picture with the committed one of that name (each channel
// within 8 on 99.5 % of the pixels), or writes it into the folder
// ORVANE_WRITE_PICTURES names.
inline void against_picture(const RgbImage& img, const std::string& file) {
  if (const char* out = std::getenv("ORVANE_WRITE_PICTURES")) {
    ASSERT_TRUE(write_png(std::string(out) + "/" + file, img));
    return;
  }
  RgbImage ref;
  ASSERT_TRUE(read_png(std::string(ORVANE_GUI_TEST_DATA) + "/pictures/" + file, ref)) << file;
  EXPECT_GE(share_within(img, ref, 8), 0.995) << file;
}

}  // namespace orvane::test
