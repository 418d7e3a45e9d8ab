/*
 * Turns the builder's tool number and mode switches into the texts and colour of its status
 * fields. Each table entry holds a tool text and a hint joined by a tab. status_texts fetches the
 * entry through tool_message, cuts it at the tab and adds the four mode fields. Nothing is kept
 * between calls, so the result depends on the arguments alone.
 */
#include "builder/core/status.h"

#include <array>

namespace orvane {

namespace {
// The position in the table is the build_mode, so a new tool's text must go at its own number.
// Modes 22 and 23 hold empty strings as placeholders that keep 24 and 25 in place. With fewer than
// 26 initialisers the last pointers would be null, and status_texts would build a std::string from
// null.
constexpr std::array<const char*, 26> kMessages = {
    " DEFAULT \t [LMB]-Rotate   [LMB]+[SHIFT]-Z Rotate   [RMB]-Insert/Attach   [CMB]-Zoom   "
    "[CMB]+[SHIFT]-Select   [CMB]+[CNTRL]-Move   [LMB]+[SHIFT]+[CNTRL]-Info",
    " ZOOM \t [LMB] drag over area - Zoom Selection   [CMB] drag vertically - Zoom   [DBLCLK] - "
    "Zoom Out",
    " INFO \t [LMB] over a bond or atom",
    " INSERT \t [LMB] over empty space - Insert   [LMB] over attachable atom - Attach",
    " MOVE \t [LMB] over selection or atom + [DRAG]",
    " SELECT \t [LMB] drag over empty space + [DRAG] + release - Box Selection  [LMB] "
    "presss+release over empty space - Deselect All",
    " HIDE NONESSENTIAL \t [LMB] drag over area to select essential atoms and hide the rest   "
    "[DBLCLK] - Show all",
    " BOND LENGTH \t [LMB] over a bond + [DRAG], double click to set,  [SHIFT] + double click for "
    "default",
    " BOND ANGLE \t [LMB] over two bonds + [DRAG], double click to set",
    " BOND TORSION \t [LMB] over three bonds + [DRAG], double click to set",
    " ROTATE ABOUT A BOND \t [LMB] to select a rotation bond + [DRAG], double click to set, "
    "[SHIFT] + double click for default",
    " BOND BREAK \t [LMB] over a bond to break",
    " CHANGE CHIRALITY \t [LMB] over first bond + [LMB] over second bond to swap",
    " FUSE BONDS \t [LMB] over first bond + [LMB] over matching bond",
    " CENTER ON ATOM \t [LMB] over the new center atom",
    " REORIENT SELECTION \t [LMB] to select the rotation origin   [LMB]-XY Rotate   "
    "[LMB]+[SHIFT]-Z Rotate ",
    " DEFINE DRAWING PLANE \t [LMB] click over 3 atoms to define a drawing plane",
    " SNAP TO PLANE \t [LMB] click over 3 atoms to move to the drawing plane",
    " REPLACE \t [LMB] over an atom to replace it with the current element",
    " ADD VALENCE \t [LMB] over an atom to modify + drag to position the dummy atom",
    " DELETE VALENCE \t [LMB] over an atom with a single bond",
    " BOND ORDER \t [LMB] over a bond to cycle through possible bond orders",
    "",
    "",
    "SELECT SEGMENT \t [LMB] over any atom in a sgment  [LMB] presss+release over empty space - "
    "Deselect All",
    " MOVE TO \t [LMB] over an atom, then enter coordinates",
};
}  // namespace

const char* tool_message(int build_mode) {
  // The sign is tested before the cast, since -1 as a size_t would be a huge index.
  if (build_mode < 0 || build_mode >= int(kMessages.size())) return "";
  return kMessages[std::size_t(build_mode)];
}

StatusTexts status_texts(int build_mode, int unrestricted, int auto_torsion, int auto_selection,
                         int ff_is_uff) {
  StatusTexts t;
  const std::string msg = tool_message(build_mode);
  const auto tab = msg.find('\t');
  // The tab goes to neither part: mode 2 gives the tool " INFO " and the hint " [LMB] over a bond
  // or atom". A message without a tab, such as the empty one, becomes the tool text and leaves the
  // hint empty.
  t.tool = tab == std::string::npos ? msg : msg.substr(0, tab);
  t.hint = tab == std::string::npos ? std::string() : msg.substr(tab + 1);
  t.mode = unrestricted ? " UNRESTRICTED " : " RESTRICTED ";
  t.torsion = auto_torsion ? " Torsion: Auto " : " Torsion: Manual ";
  t.select = auto_selection ? " Selection: Auto " : " Selection: Manual ";
  t.ffld = ff_is_uff ? " FF: Universal " : " FF: Sybyl5.2 ";
  // mode_rgb has no initialiser, so both branches must set all three channels: light red for
  // unrestricted, light green for restricted.
  if (unrestricted) {
    t.mode_rgb[0] = 0xFFFF;
    t.mode_rgb[1] = t.mode_rgb[2] = 0x6666;
  } else {
    t.mode_rgb[0] = t.mode_rgb[2] = 0x6666;
    t.mode_rgb[1] = 0xFFFF;
  }
  return t;
}

}  // namespace orvane
