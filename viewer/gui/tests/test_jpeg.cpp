// JPEG screen shots read back with libjpeg: size, orientation and colours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/gui/gl.h"
#include "viewer/gui/jpeg.h"
#include "viewer/gui/offscreen.h"

namespace orvane {
namespace {

// Tests JPEG writing from both ends: one test paints a two-colour offscreen frame, captures it to
// a file and decodes it to probe single pixels, the other makes a save fail and looks at what is
// left on disk. The pixel lookup takes rows as packed, three bytes a pixel, with no padding
// between them. Each test works in a temporary directory of its own and removes it as its last
// step.
const unsigned char* at(const RgbImage& p, int x, int y) {
  return &p.rgb[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3];
}

std::string temp_dir() {
  // mkdtemp writes the final name over the X's, so this must be a writable array; the result
  // points into it and is copied into the returned string.
  char tmpl[] = "/tmp/orvane_jpeg_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "";
}

TEST(Jpeg, OffscreenFrameIsNotMirrored) {
  const int w = 401, h = 299;  // rows of 1203 bytes padded to 1204
  OffscreenGL gl(w, h);
  ASSERT_TRUE(gl.ok()) << gl.error();
  glViewport(0, 0, w, h);
  glEnable(GL_SCISSOR_TEST);
  // GL counts y from the bottom: red fills the upper 150 rows and blue the lower 149, so in the
  // decoded picture red must be rows 0 to 149.
  glScissor(0, h / 2, w, h - h / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, w, h / 2);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();
  const std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/shot.jpg";
  ASSERT_EQ(CaptureGLBufferToJPEG(path, 0, 0, w, h), 1);
  RgbImage p;
  ASSERT_TRUE(read_jpeg(path, p));
  ASSERT_EQ(p.width, w);
  ASSERT_EQ(p.height, h);
  struct Probe {
    int x, y;
    int r, g, b;
  };
  for (const Probe& q : {Probe{0, 0, 255, 0, 0}, Probe{400, 0, 255, 0, 0}, Probe{200, 100, 255, 0, 0},
                         Probe{0, 298, 0, 0, 255}, Probe{400, 298, 0, 0, 255},
                         Probe{200, 200, 0, 0, 255}}) {
    const unsigned char* c = at(p, q.x, q.y);
    // JPEG is lossy, so a channel may be off by up to 3.
    EXPECT_NEAR(c[0], q.r, 3) << q.x << "," << q.y;
    EXPECT_NEAR(c[1], q.g, 3) << q.x << "," << q.y;
    EXPECT_NEAR(c[2], q.b, 3) << q.x << "," << q.y;
  }
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST(Jpeg, FailedSaveLeavesTheOldFileWhole) {
  const std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/old.jpg";
  { std::ofstream(path) << "old picture"; }
  ASSERT_EQ(mkdir((path + ".new").c_str(), 0755), 0);  // the beside file cannot be made
  const std::vector<std::uint8_t> px(16 * 3, 200);
  std::ostringstream err;
  EXPECT_FALSE(write_jpeg_bottom_up(path, px.data(), 4, 4, 12, err));
  EXPECT_EQ(err.str(), "Can't open screen capture file '" + path + "'\n");
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old picture");
  EXPECT_FALSE(write_jpeg_bottom_up(dir + "/no/such/dir.jpg", px.data(), 4, 4, 12, err));
  rmdir((path + ".new").c_str());
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace orvane
