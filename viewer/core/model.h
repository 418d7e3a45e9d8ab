// The molecule records: a viewer molecule (`Model`) and a builder molecule
// (`BModel`) share the common record `Molecule`; a model adds the property
// block (results read from a viewer file) with its display block, a builder
// molecule the builder block. Also the builder's clipboard and undo nodes.
//
// Coordinates in bohr; atom and bond indices 0-based. Per-atom arrays have
// atom_capacity entries, per-bond arrays bond_capacity rows (100 and 200 at
// creation, growing by exactly 100 and 200); only the first n_atoms and
// n_bonds are in use. Failures are written to the error stream the caller
// passes, one line each, and the routine returns none, 0 or -1.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "viewer/core/rowarray.h"

namespace orvane {

using WindowHandle = void*;  // a window of the display layer, opaque here

inline constexpr int kAtomStep = 100;   // atoms at creation and per growth
inline constexpr int kBondStep = 200;   // bonds at creation and per growth
inline constexpr int kMaxModes = 500;
inline constexpr int kMaxShells = 1500;
inline constexpr int kMaxPrims = 30;
inline constexpr int kMaxConstraints = 50;
inline constexpr int kGridRoom = 101 * 101 * 101;  // values of a value grid

struct ViewBlock {
  std::int32_t zoom = 45;
  std::int32_t face_front = 0;
  std::int32_t anim_speed = 10;
  std::int32_t spin_speed = 10;
  std::uint8_t recording = 0;
  std::int32_t max_frames = 1000;
  std::int32_t frames_recorded = 0;
  std::int32_t frames_high = 0;
  WindowHandle movie_window = nullptr;
};

struct VibMode {
  char label[8];  // symmetry label as read, at most seven characters
  float frequency, ir_intensity, raman_intensity, vcd_intensity;
  float sqm_frequency, sqm_ir_intensity, sqm_raman_intensity, sqm_vcd_intensity;
};

struct Prim {
  float exponent, coefficient;
};

struct Shell {
  std::int32_t shell_type;  // 1 s, 2 p, 3 d, 4 d6, 5 f, 6 f10, 7 g, 8 g15
  std::int32_t shell_atom;  // 0-based atom
  std::int32_t n_prims;
  Prim prims[kMaxPrims];
};

// Basis functions of a shell type (1 to 8); 0 for any other code.
int shell_functions(int shell_type);

// Orbital, density and potential values of a molecule on a cubic grid.
struct ValueGrid {
  double origin[3] = {0, 0, 0};
  double spacing[3] = {0, 0, 0};
  // the box the grid spans at every resolution (orbital_grid_box)
  double box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};
  Buffer<double> values;     // kGridRoom; point (i, j, k) at i + nz j + ny nz k
  Buffer<double> potential;  // kGridRoom
  double pot_min = 9999999.9, pot_max = -9999999.9;
  double range_mark[2] = {0, 0};
  Rows2<float> basis_values;  // one row per point, one float per function; none at first
  std::int32_t histogram[10] = {};
  std::int32_t fullest_bin = 0;
  std::int32_t cube_limit[3] = {29, 29, 29};
  std::int32_t points[3] = {30, 30, 30};
  std::int32_t pick_hit = 0;
  double pick_point[3] = {0, 0, 0};
  double pick_potential = 0;
  double pick_edge1[3] = {0, 0, 0}, pick_edge2[3] = {0, 0, 0};
  // What the values hold (selection, spin, kind) and the resolution of the
  // last finished basis evaluation; kept with the grid, so one molecule's
  // values never stand for another's.
  std::int32_t last_calc_orb = -1, last_type = 0, last_mode = 0, last_gridres = 30;
  std::int32_t basis_complete = 0;  // basis_values hold a finished evaluation
};

// Moves the grid (origin and box) by s bohr, with the molecule it belongs
// to; its values stay valid.
void shift_grid(ValueGrid& g, const double* s);

// The viewer's settings and windows of one molecule.
struct DispBlock {
  std::int32_t mol_mode = 5;  // from the configuration's mol_mode
  std::int32_t surface_style = 2;
  std::int32_t surface_interpol = 2;
  std::int32_t coordinates = 0;
  std::int32_t hydro_hide = 0;
  std::int32_t labels = 0;
  std::int32_t show_info = 0;
  std::int32_t orbital_window_shown = 0;
  std::int32_t freq_window_shown = 0;
  std::int32_t show_sqm = 0;
  std::int32_t nmr_window_shown = 0;
  std::int32_t show_traj = 0;
  std::int32_t geom_opt_window_shown = 0, scan_window_shown = 0, path_window_shown = 0;
  std::int32_t show_nics = 0;
  std::int32_t show_dipole = 0;
  std::int32_t show_long_axis = 0;
  std::int32_t displayed_set = 0;
  float freq_half_width = 10.0f;
  float distort = 0.0f;
  float nmr_half_width = 0.1f;
  std::int32_t freq_sel = -1;
  std::int32_t orb_sel = -1;
  std::int32_t orb_type = 0;
  std::int32_t orb_kind = 0;
  std::int32_t orb_zoomed = 0;
  std::int32_t orb_grid_sel = -1;
  std::int32_t potential_shown = 0;
  std::int32_t legend_adjust = 0;
  std::int32_t sur_plane = 0;
  float plane_normal[3] = {0, 0, 0};
  double iso_level = 0.5;
  double plane_level = 0.0;
  std::int32_t mo_grid_points = 30;
  float mo_grid_scale[3] = {1.0f, 1.0f, 1.0f};
  float orb_graph_view[6] = {0, 0, 0, 0, 0, 0};
  std::unique_ptr<ValueGrid> mo_grid;  // allocated when a file with orbitals is read
  float freq_drag[4] = {0, 0, 0, 0};
  float freq_zoom[4] = {0, 0, 0, 0};
  std::uint8_t show_freq_arrows = 0;
  std::uint8_t distort_reverse = 0;
  std::uint8_t freq_standardize = 0;
  std::uint8_t freq_peaks = 1;
  float freq_range[4] = {0.0f, 3500.0f, 0.0f, 500.0f};
  std::int32_t sphere_quality = 26;
  std::int32_t cylinder_quality = 13;
  std::int32_t rotation_quality = 13;
  std::int32_t label_flag = 0;
  float eye_separation = 0.08f;
  float fog_density = 0.01f;
  float aspect = 0.0f;
  float freq_anim_phase = 0.0f;
  std::uint8_t antialias_on = 0;
  std::uint8_t stereo_on = 0;
  std::uint8_t freq_anim = 0;
  float spin_step = 0.1f;
  std::uint8_t spin_x = 0, spin_y = 0, spin_z = 0, spin_free = 0;
  float spin_axis_step[3] = {0.01f, 0.01f, 0.01f};
  float spin_quat[4] = {0, 0, 0, 0};
  std::uint8_t freq_anim_dir = 1;
  std::int32_t freq_type = 0;
  float nmr_graph_view[4] = {0, 0, 0, 0};
  float nmr_range[2] = {0, 0};
  float nmr_ref = 0.0f;
  std::int32_t nmr_ref_type = 0;
  std::int32_t nmr_sel = -1;
  WindowHandle viewer_window = nullptr;
  WindowHandle orbital_window = nullptr;
  WindowHandle freq_window = nullptr;
  WindowHandle nmr_window = nullptr;
  WindowHandle traj_window = nullptr;
  WindowHandle geom_opt_window = nullptr;
  WindowHandle scan_window = nullptr;
  WindowHandle path_window = nullptr;
  WindowHandle graphics_opt_window = nullptr;
  std::int32_t gl_lists[8] = {};
  std::uint8_t redraw_flag = 1;
  std::uint8_t surface_dirty = 1;
  std::uint8_t segment_flag = 0;
};

// Results of a viewer file (model only).
struct PropBlock {
  std::int32_t sel_fragment = -1;
  double initial_energy = 0;
  double final_energy = 0;
  std::uint8_t has_final_energy = 0;  // the file gave a final energy
  // The file says the job did not finish ("$job finished= no"; stopped, or
  // still running), or that its optimisation did not converge
  // ("$optimization converged= no"). Files without the keys: 0.
  std::uint8_t job_unfinished = 0, opt_unconverged = 0;
  std::int32_t opt_steps = 0;
  Buffer<double> opt_energy;
  Buffer<float> opt_value1, opt_value2;
  Rows3<double> opt_geoms;  // steps x atoms x 3
  std::int32_t opt_geoms_read = 0;
  std::int32_t opt_cur = -1;
  std::int32_t bond_detect_mode = 0;
  Buffer<double> scan_energy, scan_value;
  Rows3<double> scan_geoms;
  double scan_geoms_read = 0.0;
  std::int32_t scan_steps = 0;
  std::int32_t scan_cur = -1;
  std::int32_t scan_atoms[4] = {0, 0, 0, 0};
  Buffer<double> path_energy, path_value;
  Rows3<double> path_geoms;
  double path_geoms_read = 0.0;
  std::int32_t path_steps = 0;
  std::int32_t path_cur = -1;
  Buffer<VibMode> vib_modes;  // kMaxModes, zero
  std::int32_t has_raman = 0;
  std::int32_t has_vcd = 0;
  float ir_min = 0, ir_max = 0;
  float sqm_ir_min = 0, sqm_ir_max = 0;
  Rows3<float> normal_modes;      // kMaxModes x atom_capacity x 3
  Rows3<float> sqm_normal_modes;  // the same for the scaled modes
  std::int32_t n_modes = 0;
  std::int32_t n_sqm_modes = 0;
  Buffer<float> nmr_shifts;  // atom_capacity, zero
  std::int32_t n_nmr = 0;
  Rows2<double> nics_points;  // x, y, z, value
  std::int32_t n_nics = 0;
  double dipole[4] = {0, 0, 0, 10000.0};       // total 10000.0: none
  double long_axis[3] = {10000.0, 0, 0};       // x 10000.0: none
  std::int32_t traj_frames = -1;
  std::int32_t traj_cur = -1;
  Rows2<double> traj_coords;
  Buffer<Shell> shells;  // kMaxShells, zero
  std::int32_t n_shells = 0;
  std::int32_t n_basis = 0;
  std::int32_t n_orbitals = 0;
  // alpha, beta, alpha localised, beta localised, beta natural orbitals
  std::array<Rows2<float>, 5> mo_coefs;  // n_basis x n_basis, row = orbital
  std::array<Buffer<float>, 5> mo_energies;
  std::int32_t homo_alpha = -1;
  std::int32_t homo_beta = -1;
  std::unique_ptr<DispBlock> disp;
};

// One constraint of a builder molecule.
struct Constraint {
  std::int32_t constr_kind = 0;  // 0 fix, 1 stre, 2 bend, 3 tors, 4 outp, 5 linc, 6 linp
  std::int32_t constr_atoms[4] = {0, 0, 0, 0};  // atom numbers as written in the file
  double constr_value = 0;  // target, or for a fixed atom the direction 0..6 (X .. XYZ)
  double constr_coef = 0;   // coefficient of a composite member
  std::int32_t constr_group = 0;  // composite number from 1
};

// The builder's display and optimisation settings.
struct BuildDisp {
  std::int32_t mol_mode = 5;
  std::int32_t coordinates = 0, hydro_hide = 0, labels = 0;
  std::int32_t auto_torsion = 1, auto_selection = 1;
  double torsion_step = 15.0, torsion_cutoff = 10.0;
  std::int32_t sphere_quality = 26, cylinder_quality = 13, rotation_quality = 13;
  std::int32_t ff_anim_update = 40, torsion_scan_redraw = 1, hybrid_index = 2;
  std::int32_t snap_atoms[3] = {-1, -1, -1};
  float sym_threshold = 0.05f;
  std::int32_t ff_nsteps = 500;
  std::int32_t ff_print = 0;
  float ff_etol = 1.0e-6f;
  float ff_gtol = 3.0e-4f;
  float ff_vdwc = 10.0f;
  std::int32_t ff_calc_hessian = 0;  // the Sybyl run starts from the force-field Hessian
  std::int32_t opt_type = 0;         // Optimize runs 0 the quick, 1 the full optimisation
  std::int32_t center_method = 0;    // centring by 0 geometry, 1 mass, 2 charge
  // what new and replacing atoms get: the element chosen on the Building
  // Blocks page (-1 until one is) and its default types
  std::int32_t new_element = -1, new_sybyl_type = 32, new_uff_type = 0;
  std::int32_t page = 0;  // the segment notebook's page: 0 blocks, 1 fragments, 2 clipboard
  std::uint8_t angle_presets = 1, plane_shift = 1, zoom_anim = 1, connect_anim = 1,
               chiral_anim = 1;
  double plane_points[3][3] = {{-999999.9, 0, 0}, {-999999.9, 0, 0}, {-999999.9, 0, 0}};
  double plane_corners[4][3] = {};
};

// The builder's editing state of a builder molecule; the builder adds the
// rest of its state here.
struct BuildBlock {
  Buffer<std::uint8_t> sel_full;       // atom_capacity, zero
  Buffer<std::uint8_t> bond_sel_full;  // bond_capacity, zero
  Buffer<std::uint8_t> hidden;         // atom_capacity, zero
  std::array<Constraint, kMaxConstraints + 1> constraints;  // the stored ones, then the pending one
  std::int32_t n_constraints = 0;
  std::unique_ptr<BuildDisp> bdisp;
  BuildBlock() { constraints[0].constr_atoms[0] = constraints[0].constr_atoms[1] =
      constraints[0].constr_atoms[2] = constraints[0].constr_atoms[3] = -1; }
};

// The record both kinds share.
struct Molecule {
  std::int32_t n_atoms = 0;
  std::int32_t atom_capacity = 0;
  Buffer<std::int32_t> atom_types;        // element numbers
  Buffer<std::int32_t> atom_sybyl_types;  // 32: not given
  Buffer<std::int32_t> atom_uff_types;    // 0: not given
  std::int32_t ff_kind = 0;               // 0 Sybyl, 1 UFF
  Rows2<double> atom_coords;              // atom_capacity x 3, bohr
  std::int32_t n_bonds = 0;
  Rows2<std::int32_t> bonds;              // bond_capacity x 3: atom, atom, bond code
  std::int32_t bond_capacity = 0;
  double box_min[3] = {0, 0, 0};
  double box_max[3] = {0, 0, 0};
  std::int32_t sel_atoms[4] = {-1, -1, -1, -1};
  std::int32_t sel_bonds[3] = {-1, -1, -1};
  std::int32_t sel_nics = -1;
  std::unique_ptr<ViewBlock> view;
};

struct Model : Molecule {
  std::unique_ptr<PropBlock> props;
};

struct BModel : Molecule {
  std::unique_ptr<BuildBlock> build;
};

// The builder's cut and paste buffer.
struct Clipboard {
  std::int32_t n_atoms = 0;
  std::int32_t atom_capacity = 0;
  Buffer<std::int32_t> atom_types, atom_sybyl_types, atom_uff_types;
  Rows2<double> atom_coords;
  std::int32_t n_bonds = 0;
  std::int32_t bond_capacity = 0;
  Rows2<std::int32_t> bonds;
  Buffer<std::uint8_t> sel_full;
  Buffer<std::uint8_t> bond_sel_full;
};

// A snapshot of a builder molecule, sized to its counts.
struct UndoNode {
  std::int32_t action = 0;
  std::int32_t n_atoms = 0;
  Rows2<double> atom_coords;
  Buffer<std::int32_t> atom_types, atom_sybyl_types, atom_uff_types;
  std::int32_t n_bonds = 0;
  Rows2<std::int32_t> bonds;
  std::unique_ptr<UndoNode> next;  // the list owns its nodes forward
  UndoNode* prev = nullptr;
  UndoNode() = default;
  UndoNode(const UndoNode&) = delete;
  UndoNode& operator=(const UndoNode&) = delete;
  ~UndoNode();  // frees the nodes after it one by one (no deep recursion)
};

std::unique_ptr<Model> create_model(std::ostream& err);
int resize_model(Model* m, std::ostream& err);  // 1, or 0 with capacities unchanged
void destroy_model(std::unique_ptr<Model>& m);
std::unique_ptr<BModel> create_empty_bmodel(std::ostream& err);
int resize_bmodel(BModel* b, std::ostream& err);
void destroy_bmodel(std::unique_ptr<BModel>& b);
// New display blocks start from the configuration's options (conf()).
// The common molecule moves across; the source is destroyed. None when the
// new record cannot be made or grown: the source is then kept.
std::unique_ptr<Model> bmodel_to_model(std::unique_ptr<BModel>& b, std::ostream& err);
void model_to_bmodel(std::unique_ptr<BModel>& out, std::unique_ptr<Model>& m, std::ostream& err);
void copy_build_disp_opt(BuildDisp& dst, const BuildDisp& src);

// Grows until both capacities reach atoms and bonds (1, or 0 as resize_model).
int grow_model_to(Model& m, int atoms, int bonds, std::ostream& err);
int grow_bmodel_to(BModel& b, int atoms, int bonds, std::ostream& err);

std::unique_ptr<Clipboard> create_clipboard(std::ostream& err);
// Grows by 100 atoms and 200 bonds; "...to %d - done." on out.
int resize_clipb(Clipboard* c, std::ostream& out, std::ostream& err);
void destroy_clipb(std::unique_ptr<Clipboard>& c);

std::unique_ptr<UndoNode> create_undo_node(const BModel& b, int action, std::ostream& err);
// Frees one node; a node still linked to a next one frees the rest too.
void destroy_undo_node(std::unique_ptr<UndoNode>& node);
void destroy_undo_list(std::unique_ptr<UndoNode>& first);

// The viewer's box: the atoms' extremes, each extent raised to 6.0 bohr and
// widened by 0.6 of it on both sides.
void viewer_box(Molecule& m);

// Removes atom `atom` (0-based): the last atom moves into its slot, its bonds
// go, bonds of the moved atom are renumbered.
void remove_atom_in_fragment(Molecule& m, int atom, std::ostream& err);

}  // namespace orvane
