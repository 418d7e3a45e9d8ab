// What the passes of the loop job types (path, scan) share: the symmetry
// of .sym and the set-up's memory report.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xal {

// The symmetry data of <job>.sym for N real atoms: ops (9 per operation,
// by columns), images (N per operation, 1-based atoms), the unique atoms,
// the orientation R (3 x 3), the point group (4 characters). With ntrans
// 1 the file gives only R and the group counts as c1 (the identity).
struct LoopSymmetry {
  int ntrans = 1, nuniq = 0;
  std::vector<double> ops, R;
  std::vector<int> images, unique;
  std::string group;
};
LoopSymmetry read_loop_symmetry(int N, int ntrans);

// A blank line, " <title> memory status:" and the line " memory needed="
// (needed, I9) " high water=" (the pool's high-water mark, I9) " total
// available memory=" (the pool's free words, I9) on "iout".
void loop_memory_status(std::string_view title, long long needed);

// A loop in z-matrix coordinates (card `card`) whose body holds no geom=zmat
// card: fatal `num` under `module`, before the pass removes .coord.
void need_zmat_geometry(std::string_view module, int num, std::string_view card);

}  // namespace xal
