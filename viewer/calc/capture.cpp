/*
 * Supplies names, sizes and the encoder command for pictures and movies, without touching files
 * itself. A screen shot asks for its default name first and reports back after the save, which
 * moves the counter on; a name asked for twice without a save in between is therefore the same.
 */
#include "viewer/calc/capture.h"

#include <cstdio>

#include "viewer/calc/graph2d.h"
#include "viewer/core/launch.h"

namespace orvane {

int& CaptureCounters::of(CaptureSource s) {
  switch (s) {
    case CaptureSource::viewer_menu:
    case CaptureSource::builder_menu: return cnt;
    case CaptureSource::molecule_popup: return mol_cnt;
    case CaptureSource::orbital: return orb_cnt;
    case CaptureSource::frequency: return freq_cnt;
    case CaptureSource::nmr: return nmr_cnt;
  }
  return cnt;
}

static const char* capture_base(CaptureSource s) {
  switch (s) {
    case CaptureSource::builder_menu: return "build_capture";
    case CaptureSource::orbital: return "orb_capture";
    case CaptureSource::frequency: return "freq_capture";
    case CaptureSource::nmr: return "nmr_capture";
    default: return "mol_capture";
  }
}

std::string capture_default_name(CaptureSource s, CaptureCounters& c) {
  // The first name has no number: counter 0 gives "orb_capture.jpg", counter 1 gives
  // "orb_capture1.jpg".
  const int n = c.of(s);
  return n == 0 ? strf("%s.jpg", capture_base(s)) : strf("%s%d.jpg", capture_base(s), n);
}

void capture_saved(CaptureSource s, CaptureCounters& c) { ++c.of(s); }

// Rounds up by integer division: width 5 needs 15 bytes, (15 + 3) / 4 = 4, times 4 gives 16.
int capture_row_size(int width) { return (width * 3 + 3) / 4 * 4; }

std::string movie_frame_name(const std::string& dir, int frame) {
  const char* sep = !dir.empty() && dir.back() == '/' ? "" : "/";
  return strf("%s%sorvane%05d.jpg", dir.c_str(), sep, frame);
}

bool is_movie_frame_name(const std::string& name) {
  // Six letters, five characters and four for the extension make 15; the five in the middle are
  // not examined.
  return name.size() == 15 && name.compare(0, 6, "orvane") == 0 &&
         name.compare(11, 4, ".jpg") == 0;
}

// Takes 0.075 MB for a frame, so 250 frames show as 19 MB and 10 sec.
std::string movie_size_estimate(int frames) {
  return strf("  ~ %.0f MB (%.0f sec @ 25fps)", frames * 0.075, frames / 25.0);
}

std::vector<std::string> movie_encoder_argv(const std::string& movie_encode,
                                            const std::string& output) {
  std::vector<std::string> argv = split_command(movie_encode);
  // Without a command the output path must not be added, or it would become the program to run.
  if (argv.empty()) return argv;
  argv.push_back(output);
  return argv;
}

}  // namespace orvane
