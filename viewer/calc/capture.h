// Screen shots and movie frames without a display: default names and their
// counters, picture rows, frame sizes, frame file names, the size estimate
// and the encoder's argument vector.
#pragma once
#include <string>
#include <vector>

namespace orvane {

// Where a screen shot comes from; each has its own counter, except that the
// viewer's and the builder's menu items share one.
enum class CaptureSource { viewer_menu, builder_menu, molecule_popup, orbital, frequency, nmr };

// The program's default-name counters (0 at start).
struct CaptureCounters {
  int cnt = 0, mol_cnt = 0, orb_cnt = 0, freq_cnt = 0, nmr_cnt = 0;
  int& of(CaptureSource s);
};

// "base.jpg" with the counter at 0, else "baseN.jpg".
std::string capture_default_name(CaptureSource s, CaptureCounters& c);
// A successful save under that source.
void capture_saved(CaptureSource s, CaptureCounters& c);

// Bytes of one RGB picture row: width * 3 raised to a multiple of 4.
int capture_row_size(int width);
// A movie frame's side: the size reduced to a multiple of 16.
inline int frame_side(int n) { return n - n % 16; }

// "<dir>/orvaneNNNNN.jpg" (a "/" is put between when dir lacks one).
std::string movie_frame_name(const std::string& dir, int frame);
// A name orvane?????.jpg of the buffer folder.
bool is_movie_frame_name(const std::string& name);

// "  ~ %.0f MB (%.0f sec @ 25fps)" for a number of frames.
std::string movie_size_estimate(int frames);

// The encoder's argument vector: `movie_encode` split into words, the
// output path appended; empty when the command has no words.
std::vector<std::string> movie_encoder_argv(const std::string& movie_encode,
                                            const std::string& output);

}  // namespace orvane
