// PNG files of RGB pixels (rows from the top) and their comparison.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool write_png(const std::string& path, const RgbImage& img);
bool read_png(const std::string& path, RgbImage& img);

// Share of pixels whose three channels each lie within tol of the other
// image's; 0 for images of different sizes.
double share_within(const RgbImage& a, const RgbImage& b, int tol);

}  // namespace orvane
