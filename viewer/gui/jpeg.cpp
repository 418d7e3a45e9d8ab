/*
 * Encodes and decodes JPEG pictures with libjpeg and captures the GL read buffer through the same
 * encoder. A capture goes from glReadPixels to write_jpeg_bottom_up, which compresses in memory
 * first and touches the disk only once that has succeeded. Both directions share one error scheme:
 * a fatal libjpeg error jumps back to the calling function, which releases its state and returns
 * false.
 */
#include "viewer/gui/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <jpeglib.h>

#include "viewer/calc/capture.h"
#include "viewer/core/fileutil.h"
#include "viewer/gui/gl.h"

namespace orvane {

namespace {

// mgr must stay the first member, because the error handler casts libjpeg's pointer to it back to
// the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's default handler ends the process, and a replacement must not return to the library;
// hence the jump.
[[noreturn]] void jpeg_error_exit(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

// The compressed picture in memory; false when libjpeg gave up.
bool compress(const std::uint8_t* rows, int width, int height, int row_size,
              std::vector<unsigned char>& out) {
  jpeg_compress_struct c{};
  JpegError e{};
  c.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = jpeg_error_exit;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // The jump target has to be set before the first libjpeg call that can fail. The struct was
  // zeroed, so destroying it is valid even if creation did not finish.
  if (setjmp(e.jump)) {
    jpeg_destroy_compress(&c);
    std::free(mem);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  // The component count and colour space must be set before jpeg_set_defaults, which derives its
  // settings from them.
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // GL keeps the bottom row first.
    JSAMPROW row = const_cast<JSAMPROW>(
        rows + std::size_t(height - 1 - int(c.next_scanline)) * std::size_t(row_size));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The final size is known only after jpeg_finish_compress; the buffer belongs to the caller and
  // outlives the destroy call.
  out.assign(mem, mem + size);
  std::free(mem);
  return true;
}

}  // namespace

bool write_jpeg_bottom_up(const std::string& path, const std::uint8_t* rows, int width, int height,
                          int row_size, std::ostream& err) {
  std::vector<unsigned char> data;
  const bool ok = width > 0 && height > 0 && compress(rows, width, height, row_size, data) &&
                  write_beside(path, ".new", [&](std::ostream& f) {
                    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
                    return bool(f);
                  });
  if (!ok) err << "Can't open screen capture file '" << path << "'\n";
  return ok;
}

bool read_jpeg(const std::string& path, RgbImage& img) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct d{};
  JpegError e{};
  d.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = jpeg_error_exit;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // Reading the header picks a default output space, so this goes after it and before the start; a
  // greyscale file then also yields 3 bytes a pixel.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  img.width = int(d.output_width);
  img.height = int(d.output_height);
  img.rgb.assign(std::size_t(img.width) * std::size_t(img.height) * 3, 0);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &img.rgb[std::size_t(d.output_scanline) * std::size_t(img.width) * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return true;
}

int CaptureGLBufferToJPEG(const std::string& path, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) {
    std::cerr << "Can't open screen capture file '" << path << "'\n";
    return 0;
  }
  const int row = capture_row_size(width);
  std::vector<std::uint8_t> buf(std::size_t(row) * std::size_t(height));
  // GL pads each row to a multiple of 4 bytes, and capture_row_size has to agree: 5 pixels take 15
  // bytes, stored as 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, buf.data());
  return write_jpeg_bottom_up(path, buf.data(), width, height, row, std::cerr) ? 1 : 0;
}

}  // namespace orvane
