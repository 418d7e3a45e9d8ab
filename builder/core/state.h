// The builder's state beside its molecule: the tool, the pick state the
// mouse steps carry from press to release, and the display switches the
// editing rules read. Atom and bond indices 0-based, -1 for none.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

struct BuildState {
  int build_mode = 0;  // the tool (0 Default .. 25)
  int anchor_atom = -1;
  int orient_atom = -1;
  int move_to = 0;         // 0 freehand, 1 to coordinates
  int select_segment = 0;  // 0 box, 1 segment
  int hide_style = 0;      // 0 skeleton, 1 transparent, 2 invisible, 3 tube
  int rotate_section = 0;  // 0 the smaller side of the rotation bond, 1 the larger
  int bond_order_choice = -1;  // the bond code Bond Order sets; -1 steps it
  int connect_atom = -1;
  int rotation_bond = -1;
  int length_bond = -1;
  double length_dir[3] = {0.0, 0.0, 0.0};  // unit vector of a length drag
  double bend_axis[3] = {0.0, 0.0, 1.0};   // axis of an angle drag or preset
  double saved_torsion = 0.0;  // degrees: the angle or torsion when its bonds were picked
  int angle_bonds[2] = {-1, -1};
  int torsion_bonds[3] = {-1, -1, -1};
  int chiral_bonds[2] = {-1, -1};
  int chiral_target = -1;
  int rotate_info_bonds[3] = {-1, -1, -1};
  int fuse_records[3][15] = {{-1}, {-1}, {-1}};  // word 0: the bond or -1
  int modified = 0;
  std::optional<std::vector<std::uint8_t>> saved_sel;  // between auto_select and auto_deselect
  int selbox[4] = {-1, -1, -1, -1};                    // x1, y1, x2, y2 in window pixels
  // Display switches the rules read.
  int unrestricted = 0;
  int spinning = 0;
  long release_sec = 0, release_usec = 0;  // time of the last left release
  int release_pix[2] = {0, 0};
  // The drawing plane (its points and corners are in the display options).
  int draw_plane = 0;
  int show_plane_points = 0;
  double plane_offset = 0.0;  // bohr along the plane's normal
  int moving = -1;            // the dragged atom
};

}  // namespace orvane
