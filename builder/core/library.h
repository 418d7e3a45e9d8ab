// The builder's libraries without a display: the element blocks of each
// force field, the bond-configuration templates with their pictures, the
// fragment folders and the user's library; which configuration an element
// gets; the rules of the segment (zoom, centring, attachment atom).
// Paths join with "/".
#pragma once
#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "viewer/core/config.h"
#include "viewer/core/model.h"

namespace orvane {

inline constexpr int kConfigButtons = 22;   // configuration indices 0..21
inline constexpr int kMaxTemplates = 32;    // template buttons made at most
inline constexpr int kMaxFragmentTabs = 40; // folders and "USER LIB."
inline const std::string kUserLibTab = "USER LIB.";

// The element's symbol for block names: first letter upper case, second
// lower case, a blank second letter "_" ("C_", "Cl").
std::string block_symbol(int element);
// The block's file: <basic>/<"Universal"|"Sybyl5.2">/<symbol>-<NN>.xlr.
std::string element_block_path(const std::string& basic_blocks, bool uff, int element, int index);
// The force-field folder of the blocks.
const char* block_folder(bool uff);

// A bond-configuration template and its button's pictures and tooltip.
struct TemplateEntry {
  std::string file;      // the .xlr file
  std::string on, off;   // enabled and disabled pictures (default.xpm when missing)
  std::string tooltip;   // after the last "-" up to the next "."; empty when none
};
// The ".xlr" templates of the folder in byte order, at most 32.
std::vector<TemplateEntry> template_entries(const std::string& custom_blocks);

// The availability of the configuration buttons for an element and the
// button then chosen: 17 for carbon, 15 for nitrogen (available or not),
// else the first available, else `hybrid_index` clamped to 21.
struct ConfigChoice {
  std::array<bool, kConfigButtons> available{};
  int chosen = 0;
};
ConfigChoice choose_configuration(int element, bool unrestricted, int hybrid_index,
                                  const std::function<bool(int)>& block_readable);

// The default Sybyl and UFF types of an element.
struct DefaultTypes {
  int sybyl, uff;
};
DefaultTypes default_types(int element);

// The segment of configuration `index` for the element: its block in the
// force field's folder when readable and it reads, else the template of
// the button (`template_file`, empty for none) with the element and its
// default types at atom 0 and every other atom untyped (Sybyl 32, UFF 0).
// None when neither gives a model.
std::unique_ptr<Model> load_configuration(const Config& c, bool uff, int element, int index,
                                          const std::string& template_file, std::ostream& err);

// The fragment tabs: the folders in byte order, "ORGANOMETALLICS" moved to
// the second-to-last place among them, at most 39, then "USER LIB.".
std::vector<std::string> fragment_tabs(std::vector<std::string> folders);
// The sub-folders of the fragment library, unordered.
std::vector<std::string> fragment_folders(const std::string& fragment_lib);
// The folder a tab lists.
std::string fragment_tab_dir(const Config& c, const std::string& tab);
// The fragment names of a folder: its ".xlf" files in byte order, cut at
// their last "."; none for a missing folder.
std::vector<std::string> fragment_names(const std::string& dir);
// "ring" gives "ring.xlf"; a text holding ".xlf" anywhere, or empty, stays.
std::string add_ext_user_fragment(const std::string& text);

// The atom at which a fragment is attached: the first free valence, else
// the first terminal atom with a single bond that is not a hydrogen on an
// oxygen, else the first terminal atom with a single bond, else -1.
int find_attach_atom(const Molecule* m);

// The zoom of a new segment: 10 for blocks, else max(10, r) with r from
// the larger half extent of the box in x and y.
float segment_zoom(const Molecule& m, bool block);
// Moves the atoms so that the middle of their extent is the origin (the
// box is left as it is; a model without atoms stays).
void center_segment(Molecule& m);
// The zoom after a middle-button drag from y0 to y in an area h high,
// held within 5 and 120.
float segment_zoom_drag(float zoom, int y, float y0, int h);
// The pick of the segment area: each hit (its last name, its minimum
// depth); the terminal atom nearest the eye among them, else `current`.
struct SegmentHit {
  int name;
  unsigned depth;
};
int choose_attach_atom(const Molecule& m, const std::vector<SegmentHit>& hits, int current);

}  // namespace orvane
