/*
 * Builds the builder's main window and turns its clicks into changes of one BModel. Menu entries
 * arrive in menu_cb as packed action words, and toolbar buttons arrive in tool_clicked, which sets
 * the tool mode or forwards to the same menu code, so menu and toolbar stay in step. open_builder
 * must run first: it creates the shared g_builder, which many GTK callbacks reach without being
 * handed it. Loading a model passes through replace_model, which also resets picks, view, title
 * and undo history. Programs started from the Calculation menu report back later through callbacks
 * that check that the window still exists.
 */
#include "builder/gui/bwindow.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "builder/core/calcmenu.h"
#include "builder/core/edit.h"
#include "builder/core/jobout.h"
#include "builder/gui/bdraw.h"
#include "builder/gui/fullrun.h"
#include "builder/gui/jobwatch.h"
#include "builder/gui/jobwin.h"
#include "builder/gui/ffwindows.h"
#include "builder/gui/quickrun.h"
#include "builder/gui/steps.h"
#include "builder/gui/clippage.h"
#include "builder/gui/import.h"
#include "builder/gui/popups.h"
#include "builder/gui/segment.h"
#include "builder/gui/constrwin.h"
#include "builder/gui/symrun.h"
#include "builder/core/save.h"
#include "builder/core/select.h"
#include "builder/core/status.h"
#include "builder/core/structure.h"
#include "builder/gui/plane.h"
#include "builder/gui/presets.h"
#include "viewer/calc/capture.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/core/services.h"
#include "viewer/core/textin.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/movie.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/shot.h"
#include "viewer/gui/winlayout.h"

namespace orvane {

namespace {

// Null until open_builder fills it. Signal handlers dereference it directly, while the handlers
// for ended programs test it first, because a child process can outlive the window.
std::unique_ptr<BuilderWindow> g_builder;

// Indexed by mol_mode, 0 to 8. open_builder appends the name to "/Display/View Mode/" to find the
// radio item, so a spelling must match the leaf in kMenu and its index the number in that entry's
// act(kViewMode, n); mode 5, for instance, is "Ball&StickII" in both.
const char* const kStyleNames[9] = {"CPK",  "Stick",        "Ball&Stick", "Tube",
                                    "Ball", "Ball&StickII", "Carcass",    "TubeII",
                                    "Ball&StickIII"};

// Menu callbacks: the action word is callback * 1000 + action.
enum Cb {
  // Counting starts at 1, which leaves callback 0 for entries without an action of their own:
  // branches, separators and "Open Recent" carry the word 0, and menu_cb drops it in its default
  // case.
  kNew = 1, kOpen, kSave, kQuit, kUndo, kRedo, kSelect, kBuildMode, kCenter, kFaceFront,
  kZoomAnim, kConnectAnim, kChiralAnim, kAutoSelect, kAutoTorsion, kViewMode, kDisplay,
  kSaveSettings, kAbout, kHelp, kCalcNew, kGraphics, kMovie, kInfo, kShot,
  kHydroFill, kPresets, kPlaneShift, kFullOpt, kFfChoice, kFfOptions, kCheckTypes, kOptOptions, kQuickOpt,
  kTorsionOptions, kClip, kImport, kSegWin,
  kConstraints, kSymmetrize, kSuperimpose, kSymOptions, kBackground
};
// Example: act(kSelect, 2) is 7 * 1000 + 2 = 7002, which menu_cb splits back into callback 7 and
// argument 2. The argument has to stay within 0 to 999, or it would spill into the callback
// number.
constexpr int act(int cb, int a = 0) { return cb * 1000 + a; }

using K = ItemKind;
// These three paths name the first radio item of their groups; the other items of a group give the
// path in their last column to join it.
constexpr const char* kVm = "/Display/View Mode/Ball";
constexpr const char* kFf = "/Optimize/Force Field/Sybyl5.2";
constexpr const char* kSeg = "/Window/Segment/Right";
// Columns: path, accelerator, kind, action word, radio group. Other code finds entries by these
// paths with the underscore left out, as in "/Edit/Undo" or "/Build/Auto Torsion", so renaming an
// entry means changing its lookups as well.
const MenuEntry kMenu[] = {
    {"/_File", nullptr, K::branch, 0, nullptr},
    {"/File/New", nullptr, K::item, act(kNew), nullptr},
    {"/File/_Open...", "<control>O", K::item, act(kOpen), nullptr},
    {"/File/Open Recent", nullptr, K::item, 0, nullptr},
    {"/File/_Save", "<control>S", K::item, act(kSave, 0), nullptr},
    {"/File/Save As...", nullptr, K::item, act(kSave, 1), nullptr},
    {"/File/sep1", nullptr, K::separator, 0, nullptr},
    {"/File/Import...", nullptr, K::item, act(kImport, 0), nullptr},
    {"/File/sep1", nullptr, K::separator, 0, nullptr},
    {"/File/Quit", "<control>Q", K::item, act(kQuit), nullptr},
    {"/_Edit", nullptr, K::branch, 0, nullptr},
    {"/Edit/Undo", "<control>Z", K::item, act(kUndo), nullptr},
    {"/Edit/Redo", "<control>Y", K::item, act(kRedo), nullptr},
    {"/Edit/Cut", "<control>X", K::item, act(kClip, kClipCut), nullptr},
    {"/Edit/_Copy", "<control>C", K::item, act(kClip, kClipCopy), nullptr},
    {"/Edit/Paste", "<control>V", K::item, act(kClip, kClipPaste), nullptr},
    {"/Edit/Select _All", "<control>A", K::item, act(kSelect, 0), nullptr},
    {"/Edit/Select _None", "<control>N", K::item, act(kSelect, 1), nullptr},
    {"/Edit/_Inverse Selection", "<control>I", K::item, act(kSelect, 2), nullptr},
    {"/Edit/Inverse Seg. Selection", nullptr, K::item, act(kSelect, 3), nullptr},
    {"/_Build", nullptr, K::branch, 0, nullptr},
    {"/Build/Mode", nullptr, K::branch, 0, nullptr},
    {"/Build/Mode/Restricted", nullptr, K::radio, act(kBuildMode, 0), nullptr},
    {"/Build/Mode/Unrestricted", nullptr, K::radio, act(kBuildMode, 1), "/Build/Mode/Restricted"},
    {"/Build/sp0", nullptr, K::separator, 0, nullptr},
    {"/Build/Center All", nullptr, K::item, act(kCenter, 0), nullptr},
    {"/Build/Center Selection", nullptr, K::item, act(kCenter, 1), nullptr},
    {"/Build/Face Front", nullptr, K::item, act(kFaceFront), nullptr},
    {"/Build/_Hydrogen Fill", "<control>H", K::item, act(kHydroFill), nullptr},
    {"/Build/sp1", nullptr, K::separator, 0, nullptr},
    {"/Build/Show Angle Presets", nullptr, K::check, act(kPresets), nullptr},
    {"/Build/Show Plane Shift", nullptr, K::check, act(kPlaneShift), nullptr},
    {"/Build/Zoom Animation", nullptr, K::check, act(kZoomAnim), nullptr},
    {"/Build/Connect Animation", nullptr, K::check, act(kConnectAnim), nullptr},
    {"/Build/Chiral Animation", nullptr, K::check, act(kChiralAnim), nullptr},
    {"/Build/sp2", nullptr, K::separator, 0, nullptr},
    {"/Build/Auto Selection", nullptr, K::check, act(kAutoSelect), nullptr},
    {"/Build/Auto Torsion", nullptr, K::check, act(kAutoTorsion), nullptr},
    {"/Build/Torsion Options", nullptr, K::item, act(kTorsionOptions), nullptr},
    {"/_Optimize", nullptr, K::branch, 0, nullptr},
    {"/Optimize/Force Field", nullptr, K::branch, 0, nullptr},
    {"/Optimize/Force Field/Sybyl5.2", nullptr, K::radio, act(kFfChoice, 0), nullptr},
    {"/Optimize/Force Field/Universal", nullptr, K::radio, act(kFfChoice, 1), kFf},
    {"/Optimize/Force Field/sp2", nullptr, K::separator, 0, nullptr},
    {"/Optimize/Force Field/Options", nullptr, K::item, act(kFfOptions), nullptr},
    {"/Optimize/sp1", nullptr, K::separator, 0, nullptr},
    {"/Optimize/Check Atom Types", nullptr, K::check, act(kCheckTypes), nullptr},
    {"/Optimize/Options", nullptr, K::item, act(kOptOptions), nullptr},
    {"/Optimize/Constraints", nullptr, K::item, act(kConstraints), nullptr},
    {"/Optimize/sp2", nullptr, K::separator, 0, nullptr},
    {"/Optimize/Optimize", nullptr, K::branch, 0, nullptr},
    {"/Optimize/Optimize/Quick", nullptr, K::item, act(kQuickOpt), nullptr},
    {"/Optimize/Optimize/Full", nullptr, K::item, act(kFullOpt), nullptr},
    {"/_Symmetry", nullptr, K::branch, 0, nullptr},
    {"/Symmetry/Check Symmetry", nullptr, K::item, act(kSymmetrize), nullptr},
    {"/Symmetry/Superimpose", nullptr, K::item, act(kSuperimpose), nullptr},
    {"/Symmetry/sp3", nullptr, K::separator, 0, nullptr},
    {"/Symmetry/Options", nullptr, K::item, act(kSymOptions), nullptr},
    {"/_Display", nullptr, K::branch, 0, nullptr},
    {"/Display/View Mode", nullptr, K::branch, 0, nullptr},
    {"/Display/View Mode/Ball", nullptr, K::radio, act(kViewMode, 4), nullptr},
    {"/Display/View Mode/CPK", nullptr, K::radio, act(kViewMode, 0), kVm},
    {"/Display/View Mode/Ball&Stick", nullptr, K::radio, act(kViewMode, 2), kVm},
    {"/Display/View Mode/Ball&StickII", nullptr, K::radio, act(kViewMode, 5), kVm},
    {"/Display/View Mode/Ball&StickIII", nullptr, K::radio, act(kViewMode, 8), kVm},
    {"/Display/View Mode/Tube", nullptr, K::radio, act(kViewMode, 3), kVm},
    {"/Display/View Mode/TubeII", nullptr, K::radio, act(kViewMode, 7), kVm},
    {"/Display/View Mode/Stick", nullptr, K::radio, act(kViewMode, 1), kVm},
    {"/Display/View Mode/Carcass", nullptr, K::radio, act(kViewMode, 6), kVm},
    {"/Display/Labels", nullptr, K::check, act(kDisplay, 0), nullptr},
    {"/Display/Coordinates", nullptr, K::check, act(kDisplay, 1), nullptr},
    {"/Display/Hydrogen Hide", nullptr, K::check, act(kDisplay, 2), nullptr},
    {"/Display/Options", nullptr, K::branch, 0, nullptr},
    {"/Display/Options/Background", nullptr, K::item, act(kBackground), nullptr},
    {"/Display/Options/Graphics", nullptr, K::check, act(kGraphics), nullptr},
    {"/Display/sp3", nullptr, K::separator, 0, nullptr},
    {"/Display/Capture", nullptr, K::branch, 0, nullptr},
    {"/Display/Capture/Screen Shot", nullptr, K::item, act(kShot), nullptr},
    {"/Display/Capture/Movie", nullptr, K::check, act(kMovie), nullptr},
    {"/Display/sp3", nullptr, K::separator, 0, nullptr},
    {"/Display/Save Settings", nullptr, K::item, act(kSaveSettings), nullptr},
    {"/_Calculation", nullptr, K::branch, 0, nullptr},
    {"/Calculation/New", nullptr, K::item, act(kCalcNew), nullptr},
    {"/Calculation/Browse", nullptr, K::item, act(kImport, 1), nullptr},
    {"/Calculation/sep1", nullptr, K::separator, 0, nullptr},
    {"/_Window", nullptr, K::branch, 0, nullptr},
    {"/Window/Segment", nullptr, K::branch, 0, nullptr},
    {"/Window/Segment/Right", nullptr, K::radio, act(kSegWin, 1), nullptr},
    {"/Window/Segment/Left", nullptr, K::radio, act(kSegWin, 0), kSeg},
    {"/Window/Segment/Hide", nullptr, K::radio, act(kSegWin, 2), kSeg},
    {"/Window/Info", nullptr, K::check, act(kInfo), nullptr},
    {"/_Help", nullptr, K::last_branch, 0, nullptr},
    {"/_Help/About", nullptr, K::item, act(kAbout), nullptr},
    {"/_Help/Contents", nullptr, K::item, act(kHelp), nullptr},
};


// One toolbar item. The tooltip doubles as the visible label and as the key under which
// make_toolbar stores the button on the window, so it has to be unique across both tables and
// differ from the window's other data keys.
struct ToolEntry {
  int number;
  const char* tooltip;
  char kind;  // b button, t toggle, r radio, g gap
};
// Numbers from 100 up are commands, resolved by the switch in tool_clicked. The toggles mirror
// menu check items or the drawing plane; the gap's number is not used.
const ToolEntry kTop[] = {
    {100, "Hydrogen Fill", 'b'}, {101, "Optimize", 'b'},   {202, "Check Symmetry", 'b'},
    {104, "Select All", 'b'},    {105, "Select None", 'b'}, {103, "Center All", 'b'},
    {106, "Face Front", 'b'},    {108, "Copy", 'b'},        {109, "Cut", 'b'},
    {110, "Paste", 'b'},         {111, "Undo", 'b'},        {112, "Redo", 'b'},
    {200, nullptr, 'g'},         {102, "Drawing Plane", 't'}, {113, "Labels", 't'},
    {114, "Coordinates", 't'},   {115, "Hydrogen Hide", 't'}, {116, "Info Window", 't'}};
// The numbers 0 to 21 are tool modes: tool_clicked writes them into state.build_mode, with 4 and 5
// replaced in some states. Being radio buttons of one group, they leave one tool active at a time.
const ToolEntry kBottom[] = {
    {0, "Default", 'r'},           {1, "Zoom Box", 'r'},          {2, "Info", 'r'},
    {3, "Add/Attach/Connect", 'r'}, {4, "Move", 'r'},             {5, "Select", 'r'},
    {6, "Hide Nonessential", 'r'}, {7, "Bond Length", 'r'},       {8, "Bond Angle", 'r'},
    {9, "Bond Torsion", 'r'},      {10, "Rotate About a Bond", 'r'}, {11, "Break Bond", 'r'},
    {12, "Change Chirality", 'r'}, {13, "Fuse Bonds", 'r'},       {14, "Center on Atom", 'r'},
    {15, "Reorient Selection", 'r'}, {16, "Define Draw Plane", 'r'}, {17, "Snap To Plane", 'r'},
    {18, "Replace", 'r'},          {19, "Add Valence", 'r'},      {20, "Delete Valence", 'r'},
    {21, "Bond Order", 'r'}};
// The tools that unrestricted mode enables. The strings are lookup keys and must equal the labels
// in kBottom.
const char* const kValenceTools[] = {"Replace", "Add Valence", "Delete Valence", "Bond Order"};

void set_title(BuilderWindow& b) {
  gtk_window_set_title(GTK_WINDOW(b.window), builder_title(b.file_name).c_str());
}

// Popping before pushing keeps a single message per field; without the pop, the statusbar's stack
// would grow with every update.
void push(GtkWidget* bar, const std::string& text) {
  const guint ctx = gtk_statusbar_get_context_id(GTK_STATUSBAR(bar), "glarea");
  gtk_statusbar_pop(GTK_STATUSBAR(bar), ctx);
  gtk_statusbar_push(GTK_STATUSBAR(bar), ctx, text.c_str());
}

// A file that cannot be opened gives an empty string, which callers treat like an empty file.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the undo list afresh with the present model as its first entry, so Undo cannot lead back
// into a model that was replaced. It ends in sync_controls and therefore needs the menu bar to
// exist.
void restart_history(BuilderWindow& b) {
  destroy_history(b.history);
  save_to_undo(b.history, *b.model, b.state, 0, std::cerr);
  // Cleared after the snapshot, so that a newly loaded or empty model counts as unchanged whatever
  // save_to_undo does to the flag.
  b.state.modified = 0;
  b.coords_atom = -1;
  sync_controls(b);
}

// The box has to be renewed first, because zoom_out fits the view to the model's stored box; with
// a stale box the new model would be framed by the old one's extent.
void fit(BuilderWindow& b) {
  get_bounding_box(*b.model);
  zoom_out(b.view, *b.model);
}

// Three-button question; closing it counts as `closed`.
int question_3b(BuilderWindow& b, const std::string& text, const char* third, int closed) {
  // The text goes through "%s", so a percent sign in a file name is shown as it stands and not
  // read as a format.
  GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(b.window), GTK_DIALOG_MODAL,
                                        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(d), "Orvane");
  gtk_dialog_add_button(GTK_DIALOG(d), "gtk-cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(d), third, GTK_RESPONSE_NO);
  gtk_dialog_add_button(GTK_DIALOG(d), "gtk-save", GTK_RESPONSE_YES);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  // Closing the window or pressing Escape gives a response that belongs to none of the three
  // buttons; it is mapped to the caller's choice, so callers have just three answers to handle.
  if (r != GTK_RESPONSE_CANCEL && r != GTK_RESPONSE_NO && r != GTK_RESPONSE_YES) return closed;
  return r;
}

// The builder file's Save As; the model's name and folder are offered (an
// untitled model's in the current folder).
void save_dialog(BuilderWindow& b) {
  // whole, so that a name given relative to here is offered in its folder
  std::string path, name = std::filesystem::absolute(b.file_name).string();
  if (call_file_dialog(3, path, GTK_WINDOW(b.window), &name) == GTK_RESPONSE_ACCEPT)
    builder_save_as(b, path);
}

// Whether New or Open may go on (asked only with unsaved changes).
bool may_discard(BuilderWindow& b) {
  if (!b.state.modified) return true;
  const int r = question_3b(b, "Do you want to save changes to " + b.file_name + "?", "gtk-no",
                            GTK_RESPONSE_CANCEL);
  if (r == GTK_RESPONSE_CANCEL) return false;
  if (r == GTK_RESPONSE_YES) {
    save_dialog(b);
    // The save dialog may be cancelled or the write may fail, so the answer is taken from the
    // modified flag and not from the dialog: still modified means New or Open does not go on.
    return !b.state.modified;
  }
  return true;
}

// Nothing of the old model's selection and picks stays for the new one.
void forget_picks(BuilderWindow& b) {
  deselect_all(*b.model, b.state);
  // -1 marks an empty pick slot. Old indices could point past the atoms of a smaller new model.
  std::fill_n(b.model->sel_atoms, 4, -1);
  clear_coordinates(b, b.glarea);
  binfo_win_update(b);
}

// The model from a file read into the window's rows (they only grow).
void replace_model(BuilderWindow& b, std::unique_ptr<BModel> m, const std::string& name) {
  // Growing comes before any copying, so when it fails the function returns with the present
  // model, its name and its history untouched.
  if (!grow_bmodel_to(*b.model, m->n_atoms, m->n_bonds, std::cerr)) return;
  BModel& t = *b.model;
  for (int i = 0; i < m->n_atoms; ++i) {
    const std::size_t k = std::size_t(i);
    t.atom_types[k] = m->atom_types[k];
    t.atom_sybyl_types[k] = m->atom_sybyl_types[k];
    t.atom_uff_types[k] = m->atom_uff_types[k];
    for (int c = 0; c < 3; ++c) t.atom_coords[i][c] = m->atom_coords[i][c];
  }
  for (int j = 0; j < m->n_bonds; ++j)
    for (int c = 0; c < 3; ++c) t.bonds[j][c] = m->bonds[j][c];
  // The counts are set once the rows are filled and before the calls below, since forget_picks and
  // fit work on the model as it now stands.
  t.n_atoms = m->n_atoms;
  t.n_bonds = m->n_bonds;
  t.build->constraints = m->build->constraints;
  t.build->n_constraints = m->build->n_constraints;
  forget_picks(b);
  fit(b);
  b.file_name = name;
  set_title(b);
  // Comes after the copy and the fit, so that the first history entry holds the new model. It also
  // clears the modified flag; a caller that wants the model to count as unsaved must set the flag
  // afterwards.
  restart_history(b);
  update_recent_files(name, process_env(), std::cerr);
  // The constraints window, when open, still lists the old model's constraints at this point and
  // has to be refilled.
  if (constraint_window()) constraints_win_update(b);
}

// Empties the model by setting its counts to zero; the rows stay allocated for reuse. The name
// "untitled" is also a marker: Save and the input generator test for it and ask for a real name.
void new_model(BuilderWindow& b) {
  b.file_name = "untitled";
  b.model->n_atoms = b.model->n_bonds = 0;
  b.model->build->n_constraints = 0;
  forget_picks(b);
  set_title(b);
  restart_history(b);
  fit(b);
  if (constraint_window()) constraints_win_update(b);
}

}  // namespace

void push_status(BuilderWindow& b, const std::string& text) {
  // Does nothing until the status bar has been created, so it can be called while the window is
  // still being put together.
  if (b.status_bar) push(b.status_bar, text);
}

// Tries the path as a native build file, then as a deck that refers to one, then with the general
// readers, and asks what to do with a foreign structure. Returns 0 when no geometry was found,
// which makes open_model ask for another file; 1 means the matter is settled, even if the user
// cancelled or the file held no atoms. Unsaved changes are not asked about here, so callers check
// may_discard first.
int open_builder_path(BuilderWindow& b, const std::string& path) {
  ReadFlags flags;
  std::unique_ptr<BModel> bm = read_build_file(path, flags, std::cerr);
  if (bm && bm->n_atoms > 0) {
    replace_model(b, std::move(bm), path);
    return 1;
  }
  // The file was read as a build file but has no atoms: the current model stays, and the message
  // points to the import.
  if (bm) {
    quick_message("No atoms found in file\n " + path + "\nYou may try to import it.", "Read", 3,
                  GTK_WINDOW(b.window));
    return 1;
  }
  std::string note, xlb, reason;
  std::unique_ptr<Model> vm;
  const auto dot = path.rfind('.');
  // The suffix is compared exactly, so "a.inp" qualifies and "a.INP" goes to the general readers.
  // An input deck that refers to an .xlb file is preferred over reading the deck itself, because
  // the .xlb also carries bonding and force field symbols.
  if (dot != std::string::npos && path.substr(dot) == ".inp" &&
      get_referenced_xlb_file(path, xlb, std::cerr) == 1) {
    ReadFlags f;
    bm = read_build_file(xlb, f, std::cerr);
    if (!bm) {
      quick_message("Unable to extract geometry from:\n\n" + xlb + "\n\nreferenced by:\n\n" + path,
                    "Import", 3, GTK_WINDOW(b.window));
      return 1;
    }
    note = "Equivalent .xlb file found.  Bonding and force field symbols read from:\n\n" + xlb;
  } else {
    ReadFlags f;
    std::ostringstream out;
    // The readers' messages are collected so that read_problems can turn them into the reason
    // shown if nothing could be extracted.
    TeeBuf tee;
    std::ostream err(&tee);
    vm = get_input(path, f, conf(), out, err);
    // A model without atoms counts as unread, so it ends in the error message below rather than in
    // an offer to import nothing.
    if (vm && vm->n_atoms == 0) vm.reset();
    reason = read_problems(path, tee.str());
  }
  // From here on exactly one of the two is set: bm if a referenced .xlb was read, vm if a general
  // reader succeeded.
  if (!bm && !vm) {
    quick_message("Unable to extract any geometry from file \n" + path + "\n" + reason, "Read", 3,
                  GTK_WINDOW(b.window));
    return 0;
  }
  GtkWidget* d = gtk_message_dialog_new(
      GTK_WINDOW(b.window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
      ("File: " + path + "\n\nis not a native Orvane build file.\nWould you like to create a new "
       "Orvane\nbuild file or import it to the Clipboard?\n").c_str());
  gtk_window_set_title(GTK_WINDOW(d), "Orvane");
  gtk_dialog_add_button(GTK_DIALOG(d), "gtk-cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(d), "New Orvane file", kAnswerNewFile);
  gtk_dialog_add_button(GTK_DIALOG(d), "Import", kAnswerImport);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  if (r == kAnswerImport) {
    // The clipboard takes a viewer Model, so a structure that came from the .xlb is converted
    // first. The window's own model is not replaced on this branch.
    if (!vm) vm = bmodel_to_model(bm, std::cerr);
    if (vm) model_into_clipboard(b, std::move(vm), 0, path);
    if (note.size() >= 2) quick_message(note, "Autodetect", 0, GTK_WINDOW(b.window));
    return 1;
  }
  // Cancelling or closing the question leaves the current model alone, yet returns 1, so the file
  // dialog does not come up again.
  if (r != kAnswerNewFile) return 1;
  // The opposite conversion: the window holds a BModel, so a structure from the general readers is
  // converted before it can replace the current one.
  if (!bm) {
    model_to_bmodel(bm, vm, std::cerr);
    if (!bm) return 1;
  }
  std::string name;
  fname_xlb(path, name);
  // This must come before the flag is set below, because replace_model ends in restart_history,
  // which clears it.
  replace_model(b, std::move(bm), name);
  b.state.modified = 1;  // named, but no such file yet: unsaved until saved
  if (!note.empty()) quick_message(note, "Import", 0, GTK_WINDOW(b.window));
  return 1;
}

namespace {

void open_model(BuilderWindow& b) {
  // Comes back to the file dialog after a file without any geometry, until the user cancels or
  // open_builder_path returns nonzero.
  for (;;) {
    std::string path;
    if (call_file_dialog(0, path, GTK_WINDOW(b.window), nullptr) != GTK_RESPONSE_ACCEPT) return;
    if (open_builder_path(b, path)) return;
  }
}

void open_recent(GtkMenuItem* item, gpointer) {
  BuilderWindow& b = *g_builder;
  if (!may_discard(b)) return;
  // The menu label is the file's path itself, so nothing else has to be attached to the item. It
  // is copied into a string before the model is replaced.
  const std::string name = gtk_menu_item_get_label(item);
  ReadFlags flags;
  auto m = read_build_file(name, flags, std::cerr);
  if (!m || m->n_atoms == 0)
    quick_message("Error reading input file\n" + name + "\nYou may try to import it.", "Read", 3,
                  GTK_WINDOW(b.window));
  else
    replace_model(b, std::move(m), name);
  builder_redraw(b);
}

// Builds a fresh submenu from the stored list; setting it on the item replaces the previous one,
// so the function can be called repeatedly.
void update_recent_files_menu(BuilderWindow& b) {
  GtkWidget* item = b.menu->find("/File/Open Recent");
  if (!item) return;
  GtkWidget* sub = gtk_menu_new();
  for (const std::string& name : recent_entries(process_env())) {
    // The plain label form, without mnemonics, keeps underscores in file names. That matters
    // because open_recent reads the path back from the label.
    GtkWidget* e = gtk_menu_item_new_with_label(name.c_str());
    g_signal_connect(e, "activate", G_CALLBACK(open_recent), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(sub), e);
  }
  gtk_widget_show_all(sub);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
}

// With unsaved changes, Cancel or closing the question stays in the program, the quit button
// leaves without saving, and Save leaves only if the model is then no longer marked modified.
void quit(BuilderWindow& b) {
  if (b.state.modified) {
    const int r = question_3b(b, "There are unsaved changes to " + b.file_name + ".\nDo you want to exit?",
                              "gtk-quit", GTK_RESPONSE_CANCEL);
    if (r == GTK_RESPONSE_CANCEL) return;
    if (r == GTK_RESPONSE_YES) {
      save_dialog(b);
      if (b.state.modified) return;  // not saved: the window stays
    }
  }
  // The quick optimization is ended before the history is destroyed and the main loop is left.
  end_quick_run(b);
  destroy_history(b.history);
  gtk_main_quit();
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  quit(*g_builder);
  // TRUE keeps GTK from destroying the window by itself; whether the program ends is decided in
  // quit, which may have been cancelled.
  return TRUE;
}

// The end of the input generator: a failure shown with what it wrote.
void inpmaker_ended(const std::string& title, const std::string& program, int status,
                    const std::string& output) {
  BuilderWindow* b = g_builder.get();
  // Silent on success (0) and on an unknown status (negative). The window is tested because the
  // user may have closed the builder while the generator was running.
  if (status <= 0 || !b || !b->window) return;
  std::string text = program + " ended with exit status " + std::to_string(status);
  text += output.empty() ? std::string(".") : ":\n\n" + output;
  quick_message(text, title, 3, GTK_WINDOW(b->window));
}

// The end of a serial job, in the status line; a failure also in a message.
// A job the user killed (no longer the window's, no status) says nothing.
void serial_ended(pid_t pid, const std::string& deck, int status, const std::string& output) {
  BuilderWindow* b = g_builder.get();
  if (!b || !b->window) return;
  // Example: job 100 runs, then job 200 is started and becomes serial_pid. When 100 ends with
  // status 0, current is false, so serial_pid stays 200 and the kill button stays enabled, but the
  // status line still reports that 100 finished.
  const bool current = b->serial_pid == pid;
  if (current) b->serial_pid = -1;
  if (status < 0 && !current) return;
  if (auto* kill = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b->window), "button_kill")))
    if (current) gtk_widget_set_sensitive(kill, FALSE);
  const std::string how = status >= 0 ? "exit status " + std::to_string(status) : "exit status unknown";
  // An unknown status of the window's own job is reported as finished, with the wording "exit
  // status unknown"; a positive status goes on to the error message.
  if (status <= 0) {
    push(b->status_bar, "Serial job " + deck + " finished (" + how + ")");
    return;
  }
  push(b->status_bar, "Serial job " + deck + " failed (" + how + ")");
  // The reason is sought in both the captured output and the .err file that belongs to the deck; a
  // missing .err file just counts as empty text.
  const std::string stop = job_stop_message(output, file_text(job_file_name(deck, ".err")));
  quick_message("Error during execution of XAL Job\n" + deck + "\n(" + how + ")" +
                    (stop.empty() ? std::string() : "\n\n" + stop),
                "XAL Job error", 3, GTK_WINDOW(b->window));
}

// Starts a deck program; the serial main program runs in the deck's folder.
// The input generator and the serial job are followed to their end.
void start_deck_program(BuilderWindow& b, int action, const CalcEntry& e) {
  // An empty command means there is nothing to run, and the function returns without a message.
  std::vector<std::string> argv = deck_command(action, e, b.file_name, conf());
  if (argv.empty()) return;
  // found from here, before the serial run moves to the deck's folder
  if (const std::string p = find_program(argv[0], process_path_list()); !p.empty())
    argv[0] = std::filesystem::absolute(p).string();
  pid_t pid = -1;
  if (action == kDeckSerial) {
    pid = start_watched_program(argv, dir_part(e.deck), true,
                                [deck = e.deck](pid_t p, int status, const std::string& output) {
                                  serial_ended(p, deck, status, output);
                                });
  } else if (action == kDeckEdit) {
    pid = start_watched_program(argv, "", true,
                                [program = argv[0]](pid_t, int status, const std::string& output) {
                                  inpmaker_ended(kDeckItems[kDeckEdit], program, status, output);
                                });
  } else {
    // The remaining programs run on their own: the child is released, and neither its output nor
    // its exit status is reported here.
    pid = CreateChildProcess(argv, -1, -1, -1, std::cerr);
    if (pid > 0) release_child(pid);
  }
  // Still -1 if nothing was started, so one test covers the three ways of starting above.
  if (pid <= 0) {
    quick_message(start_failure_text(deck_program_key(action), deck_program(action, conf()),
                                     "Cannot start " + argv[0] + "!\n"),
                  kDeckItems[action], 3, GTK_WINDOW(b.window));
    return;
  }
  if (action == kDeckSerial) {
    // Remembers the newest serial job; serial_ended compares against it to tell the current job
    // from earlier ones.
    b.serial_pid = pid;
    push(b.status_bar, "Serial job " + e.deck + " running");
  }
}

void deck_item_activated(GtkMenuItem* item, gpointer) {
  BuilderWindow& b = *g_builder;
  // The code is entry * 10 + action, as packed in update_calc_menu: 23 means entry 2, action 3. An
  // entry number beyond the present list is ignored.
  const int code = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "deck_item"));
  const std::size_t entry = std::size_t(code / 10);
  if (entry >= b.calc_entries.size()) return;
  const CalcEntry& e = b.calc_entries[entry];
  if (code % 10 == kDeckOutput) call_statuscheck(b, e.output);
  else if (code % 10 == kDeckVisualize) call_viewer(b, e.output);
  else start_deck_program(b, code % 10, e);
}

// Before the menu is sized for its popup: its entries as the deck list
// has them now (updated later, the menu opens scrolled with entries hidden).
void calc_menu_showing(GtkWidget*, gpointer) { update_calc_menu(*g_builder); }

// "/Calculation/New": the input generator on the saved builder file.
void calc_new(BuilderWindow& b) {
  // The generator reads the file from disk, so the model must have a name and be saved first. The
  // same test is repeated after the dialog, because a cancelled or failed save leaves one of the
  // conditions true, and then nothing is started.
  if (b.file_name == "untitled" || b.state.modified) save_dialog(b);
  if (b.file_name == "untitled" || b.state.modified) return;
  const std::string& command = conf().inpmaker_path;
  std::vector<std::string> argv = configured_command(command);
  if (argv.empty()) {
    quick_message(start_failure_text("inpmaker", command, "Cannot start " + command + "!\n"), "New", 3,
                  GTK_WINDOW(b.window));
    return;
  }
  // The builder file goes last, after whatever arguments the configured command brings.
  argv.push_back(b.file_name);
  const pid_t pid = start_watched_program(
      argv, "", true, [program = argv[0]](pid_t, int status, const std::string& output) {
        inpmaker_ended("New", program, status, output);
      });
  if (pid <= 0) quick_message("Cannot start " + argv[0] + "!\n", "New", 3, GTK_WINDOW(b.window));
}

// Sets a toolbar toggle to match the menu. The syncing flag is up while GTK emits "toggled", so
// tool_clicked ignores the change and does not send it back to the menu.
void set_toggle(BuilderWindow& b, const char* tooltip, bool on) {
  if (GtkWidget* t = builder_button(b, tooltip)) {
    b.syncing = true;
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(t), on);
    b.syncing = false;
  }
}

// Switches between restricted (0) and unrestricted building, and enables the valence tools in the
// latter. The force field passed on at the end is the current one, so the choice itself does not
// change.
void set_build_mode(BuilderWindow& b, int unrestricted) {
  b.state.unrestricted = unrestricted;
  for (const char* t : kValenceTools)
    if (GtkWidget* w = builder_button(b, t)) gtk_widget_set_sensitive(w, unrestricted != 0);
  if (unrestricted)
    quick_message("Unrestricted Mode: Arbitrary bonding enabled.\nForce field optimization may fail.",
                  "Unrestricted Mode", 0, GTK_WINDOW(b.window));
  optimizer_ffld_changed(b, b.model->ff_kind);
}

// Carries out a menu entry. Toolbar code calls it too, with a null item, which makes `on` false;
// check and radio actions therefore need their real item and are reached from the toolbar through
// MenuBar::set_active. A case that ends in break gets the redraw at the bottom, while one that
// returns has either no need of it or leaves it to the function it called.
void menu_cb(void* data, int action, GtkWidget* item) {
  BuilderWindow& b = *static_cast<BuilderWindow*>(data);
  const int cb = action / 1000, a = action % 1000;
  const bool on = GTK_IS_CHECK_MENU_ITEM(item) &&
                  gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  BuildDisp& d = bdisp(b);
  Options& o = conf().options;
  switch (cb) {
    case kNew:
      if (may_discard(b)) new_model(b);
      break;
    case kOpen:
      if (may_discard(b)) open_model(b);
      break;
    case kSave:
      // Plain Save writes straight to the known file; an untitled model, or Save As with argument
      // 1, goes through the dialog.
      if (a == 0 && b.file_name != "untitled")
        builder_save_as(b, b.file_name);
      else
        save_dialog(b);
      return;
    case kQuit:
      quit(b);
      return;
    case kUndo:
      restore_from_undo(b.history, *b.model, b.state);
      sync_controls(b);
      break;
    case kRedo:
      redo(b.history, *b.model, b.state);
      sync_controls(b);
      break;
    case kSelect:
      select_atoms(*b.model, b.state, a);
      break;
    case kBuildMode:
      // In a radio group the item being switched off changes as well, so only the one that is now
      // active may act.
      if (on) set_build_mode(b, a);
      return;
    case kCenter:
      // The model is moved first, then the view is refitted if everything was centered, and the
      // undo entry is taken last so that it records the moved coordinates.
      center_model(*b.model, b.state, a, d.center_method, d.plane_corners);
      // the view is fitted about the box's middle: it follows the model
      if (a == 0) zoom_out(b.view, *b.model);
      save_to_undo(b.history, *b.model, b.state, 103, std::cerr);
      sync_controls(b);
      break;
    case kFaceFront:
      face_front(b.view, *b.model, b.model->view ? b.model->view->face_front : 0);
      break;
    // Written both to the model's display settings, which take effect now, and to the
    // configuration's options, which Save Settings writes out.
    case kZoomAnim: d.zoom_anim = o.zoom_anim = on; return;
    case kConnectAnim: d.connect_anim = o.connect_anim = on; return;
    case kChiralAnim: d.chiral_anim = o.chiral_anim = on; return;
    case kAutoSelect:
      d.auto_selection = o.auto_selection = on;
      set_status_message(b);
      return;
    case kAutoTorsion:
      d.auto_torsion = o.auto_torsion = on;
      set_status_message(b);
      return;
    case kViewMode:
      if (!on) return;
      d.mol_mode = o.mol_mode = a;
      break;
    case kDisplay: {
      static const char* const tips[3] = {"Labels", "Coordinates", "Hydrogen Hide"};
      // The argument indexes all three arrays alike: 0 labels, 1 coordinates, 2 hydrogen hiding.
      // Their order has to match the act(kDisplay, n) entries in kMenu.
      int* field[3] = {&d.labels, &d.coordinates, &d.hydro_hide};
      std::uint8_t* opt[3] = {&o.labels, &o.coordinates, &o.hydro_hide};
      *field[a] = on;
      *opt[a] = on;
      // Keeps the toolbar toggle equal to the menu. When the click came from the toolbar, this
      // finds the button already in that state, so the exchange ends here.
      set_toggle(b, tips[a], on);
      break;
    }
    case kMovie: movie_show(b.movie, on); return;
    case kPresets: rotation_toggle(b, on); return;
    case kPlaneShift: plane_shift_toggle(b, on); return;
    case kHydroFill:
      builder_hydro_fill(b);
      break;
    case kClip: clipboard_command(b, a); return;
    case kImport:
      if (a == 0) import_select(b, 0);
      else import_select_inponly(b);
      return;
    case kSegWin:
      if (on) seg_win_mode(b, a);
      return;
    case kShot: {
      // the file dialog is modal: from an idle source
      static CaptureCounters counters;
      g_idle_add(
          +[](gpointer area) -> gboolean {
            // The counters are advanced only after an image was really saved; a cancelled dialog
            // leaves the next default name as it was.
            if (save_image_dialog(GTK_WIDGET(area), capture_default_name(CaptureSource::builder_menu, counters)))
              capture_saved(CaptureSource::builder_menu, counters);
            return G_SOURCE_REMOVE;
          },
          b.glarea);
      return;
    }
    case kInfo: {
      // the info text below the drawing area, refreshed when it shows
      auto* text = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "info_text"));
      if (!text) return;
      if (on && builder_services().binfo_win_update)
        builder_services().binfo_win_update(nullptr, 0, b.window);
      // The text sits in a scrolled window that is exempt from show_all, so the parent is what has
      // to be shown or hidden.
      gtk_widget_set_visible(gtk_widget_get_parent(text), on);
      set_toggle(b, "Info Window", on);
      return;
    }
    case kSaveSettings: {
      std::string out;
      if (write_conf_file(b.conf_name, out, conf(), process_env(), std::cerr) < 0)
        quick_message("Cannot write custom configuration file:\n\n" + out + "\n",
                      "Configuration Settings", 3, GTK_WINDOW(b.window));
      else
        quick_message("Custom configuration written to file:\n\n" + out + "\n",
                      "Configuration Settings", 0, GTK_WINDOW(b.window));
      return;
    }
    case kAbout: show_about_window(GTK_WINDOW(b.window)); return;
    case kHelp: launch_help_window(conf(), std::cerr); return;
    case kCalcNew: calc_new(b); return;
    case kFullOpt: call_full_optimizer(&b, a, item); return;
    case kFfChoice:
      if (on) optimizer_ffld_changed(b, a);
      return;
    case kFfOptions: force_field_options(b); return;
    case kCheckTypes: ffldsym_toggle(b, on); return;
    case kOptOptions: optimize_options(b); return;
    case kTorsionOptions: torsion_options(b); return;
    case kQuickOpt: call_optimizer(b); return;
    case kConstraints: show_constraints(b); return;
    case kSymmetrize: call_symmetrizer(b); return;
    case kSuperimpose: {
      const SegmentView* seg = segment_view(b);
      // The model in the segment frame is used when there is one; otherwise superimpose_segment
      // supplies the structure to lay over.
      call_superimposer(b, seg && seg->model ? seg->model.get() : superimpose_segment());
      return;
    }
    case kSymOptions: symmetry_options(b); return;
    case kBackground:
      // The callback runs later than this function, and captures b by reference; that holds
      // because b is the long-lived g_builder object. The segment view is drawn again too, if
      // present.
      colour_dialog(b.window, "Background Color", conf().builder_RGB, [&b] {
        builder_redraw(b);
        if (SegmentView* seg = segment_view(b)) segment_redraw(*seg);
      });
      return;
    case kGraphics:
      // Created when first wanted and afterwards merely shown or hidden, so the sliders keep their
      // positions.
      if (on && !b.graphics_window)
        b.graphics_window = create_graphics_opt_builder_window(b.model.get(), b.glarea);
      if (b.graphics_window) gtk_widget_set_visible(b.graphics_window, on);
      return;
    default: return;
  }
  builder_redraw(b);
}

// Toolbar clicks: tools set build_mode, commands run their menu entry.
void tool_clicked(GtkToolButton* button, gpointer data) {
  BuilderWindow& b = *g_builder;
  // Set while set_toggle brings a button in line with the menu; without this test the change would
  // run its command a second time.
  if (b.syncing) return;
  const int n = GPOINTER_TO_INT(data);
  if (n <= 21) {
    // Changing tools emits "toggled" on both the released and the pressed button; only the pressed
    // one sets the mode.
    if (!gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(button))) return;
    // Two tools have a second mode chosen by a state flag: Select (5) becomes 24 when whole
    // segments are selected, and Move (4) becomes 25 when move_to is set. Any other number is
    // taken as it is, so 9 stays 9.
    b.state.build_mode = n == 5 && b.state.select_segment ? 24 : n == 4 && b.state.move_to ? 25 : n;
    // Tools that pick afresh start without leftovers: 14 forgets the picked atoms, 15 and 19 the
    // orientation atom. Tool 2 also opens the info text, where its result can be read.
    if (n == 14) std::fill_n(b.model->sel_atoms, 4, -1);
    if (n == 15 || n == 19) b.state.orient_atom = -1;
    if (n == 2) b.menu->set_active("/Window/Info", true);
    set_status_message(b);
    return;
  }
  const MenuBar& mb = *b.menu;
  const bool on = GTK_IS_TOGGLE_TOOL_BUTTON(button) &&
                  gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(button));
  switch (n) {
    case 104: menu_cb(&b, act(kSelect, 0), nullptr); break;
    case 105: menu_cb(&b, act(kSelect, 1), nullptr); break;
    case 103: menu_cb(&b, act(kCenter, 0), nullptr); break;
    case 100: menu_cb(&b, act(kHydroFill), nullptr); break;
    case 106: menu_cb(&b, act(kFaceFront), nullptr); break;
    case 101:  // the popup's choice: 0 quick, else full
      if (bdisp(b).opt_type) call_full_optimizer(&b, 0, nullptr);
      else call_optimizer(b);
      break;
    case 108: clipboard_command(b, kClipCopy); break;
    case 109: clipboard_command(b, kClipCut); break;
    case 110: clipboard_command(b, kClipPaste); break;
    case 111: menu_cb(&b, act(kUndo), nullptr); break;
    case 112: menu_cb(&b, act(kRedo), nullptr); break;
    // The toggles go through the menu item, whose callback does the work and keeps the check mark
    // right; calling menu_cb with a null item would read as switched off.
    case 113: mb.set_active("/Display/Labels", on); break;
    case 114: mb.set_active("/Display/Coordinates", on); break;
    case 115: mb.set_active("/Display/Hydrogen Hide", on); break;
    case 116: mb.set_active("/Window/Info", on); break;
    case 202: menu_cb(&b, act(kSymmetrize), nullptr); break;
    case 102: toggle_drawing_plane(b, 0); break;
    default: break;
  }
}

GtkWidget* make_toolbar(BuilderWindow& b, std::span<const ToolEntry> table) {
  GtkWidget* bar = gtk_toolbar_new();
  gtk_toolbar_set_style(GTK_TOOLBAR(bar), GTK_TOOLBAR_TEXT);
  // The first radio button opens a new group and the following ones join it. The list must be
  // fetched again after each button, since adding a member changes its head.
  GSList* group = nullptr;
  for (const ToolEntry& t : table) {
    GtkToolItem* item;
    if (t.kind == 'g') {
      item = gtk_separator_tool_item_new();
    } else {
      if (t.kind == 'r') {
        item = gtk_radio_tool_button_new(group);
        group = gtk_radio_tool_button_get_group(GTK_RADIO_TOOL_BUTTON(item));
      } else if (t.kind == 't') {
        item = gtk_toggle_tool_button_new();
      } else {
        item = gtk_tool_button_new(nullptr, nullptr);
      }
      gtk_tool_button_set_label(GTK_TOOL_BUTTON(item), t.tooltip);
      gtk_widget_set_tooltip_text(GTK_WIDGET(item), t.tooltip);
      // Stored under the label for builder_button to find. The window does not own the item
      // through this entry; the toolbar does.
      g_object_set_data(G_OBJECT(b.window), t.tooltip, item);
      // Plain buttons send "clicked". Toggles and radios send "toggled", which also fires when
      // code changes their state, hence the syncing test in tool_clicked.
      g_signal_connect(item, t.kind == 'b' ? "clicked" : "toggled", G_CALLBACK(tool_clicked),
                       GINT_TO_POINTER(t.number));
    }
    gtk_toolbar_insert(GTK_TOOLBAR(bar), item, -1);
  }
  return bar;
}

GtkWidget* status_field(int width) {
  GtkWidget* s = gtk_statusbar_new();
  gtk_widget_set_size_request(s, width, -1);
  return s;
}

// A click on a mode field switches the mode through its menu item.
gboolean mode_clicked(GtkWidget*, GdkEventButton*, gpointer which) {
  BuilderWindow& b = *g_builder;
  BuildDisp& d = bdisp(b);
  switch (GPOINTER_TO_INT(which)) {
    case 0: build_mode_status_clicked(b); break;
    case 1: b.menu->set_active("/Build/Auto Torsion", !d.auto_torsion); break;
    case 2: b.menu->set_active("/Build/Auto Selection", !d.auto_selection); break;
    case 3:
      // Picks the other force field: a nonzero ff_kind (Universal is choice 1) leads to Sybyl5.2,
      // zero to Universal.
      b.menu->set_active(b.model->ff_kind ? "/Optimize/Force Field/Sybyl5.2"
                                          : "/Optimize/Force Field/Universal",
                         true);
      break;
    default: break;
  }
  return TRUE;
}

// A status bar has no input window of its own in GTK 3, so it is wrapped in an event box that can
// receive the button press.
GtkWidget* in_event_box(GtkWidget* child, int which) {
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), child);
  g_signal_connect(box, "button-press-event", G_CALLBACK(mode_clicked), GINT_TO_POINTER(which));
  return box;
}

void glarea_realize(GtkGLArea* area, gpointer) {
  // Fonts and GL state are made in the current context, so the area's context must be made current
  // first. If it could not be created, setup is skipped.
  gtk_gl_area_make_current(area);
  if (gtk_gl_area_get_error(area)) return;
  init_fonts();
  initgl(kBuilderFogDensity, conf().builder_RGB.data());
}

void draw_now(BuilderWindow& b, int w, int h) { draw_builder_frame(*b.model, b.state, b.view, w, h); }

gboolean glarea_render(GtkGLArea* area, GdkGLContext*, gpointer) {
  BuilderWindow& b = *g_builder;
  // Allocations are in logical pixels and GL works in device pixels: an area 800 wide at scale
  // factor 2 is drawn 1600 pixels wide.
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(area));
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(area)) * s;
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(area)) * s;
  draw_now(b, w, h);
  // Comes after drawing, so that a running movie capture takes the frame just finished.
  movie_frame(b.movie, w, h);
  return TRUE;
}

// The Graphics Options scales: the value goes to its field and the view
// is drawn again.
struct QualityScale {
  const char* label;
  int value, lo, hi;
};
// The position in this table is the number handed to quality_changed, so rows and the cases there
// must be kept in the same order.
const QualityScale kScales[] = {{"Free Spin Speed", 10, 1, 99},
                                {"Sphere Quality", 26, 5, 50},
                                {"Cylinder Quality", 13, 5, 50},
                                {"Rotation Quality", 13, 5, 50},
                                {"Perspective Angle", 45, 1, 99}};

void quality_changed(GtkAdjustment* adj, gpointer which) {
  BuilderWindow& b = *g_builder;
  BuildDisp& d = bdisp(b);
  const int v = int(gtk_adjustment_get_value(adj));
  switch (GPOINTER_TO_INT(which)) {
    case 0: b.model->view->spin_speed = v; break;
    case 1: d.sphere_quality = v; break;
    case 2: d.cylinder_quality = v; break;
    case 3: d.rotation_quality = v; break;
    // The angle lives in two places, the builder's view and the model's stored view settings, and
    // both are kept equal.
    case 4: b.view.fov = v; if (b.model->view) b.model->view->zoom = v; break;
    default: break;
  }
  builder_redraw(b);
}

// Closing the window unchecks its menu entry, and that callback hides it. TRUE stops GTK from
// destroying it, so b.graphics_window stays valid for the next showing.
gboolean graphics_opt_destroy(GtkWidget*, GdkEvent*, gpointer) {
  BuilderWindow& b = *g_builder;
  b.menu->set_active("/Display/Options/Graphics", false);
  return TRUE;
}

void graphics_close_clicked(GtkButton*, gpointer) { graphics_opt_destroy(nullptr, nullptr, nullptr); }

}  // namespace

GtkWidget* create_graphics_opt_builder_window(BModel*, GtkWidget* glarea) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "Graphics Options");
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_widget_set_size_request(w, 250, -1);
  set_program_icon(w);
  g_signal_connect(w, "delete-event", G_CALLBACK(graphics_opt_destroy), nullptr);
  GtkWidget* frame = gtk_frame_new("Graphics Options");
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
  GtkWidget* col = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  int k = 0;
  for (const QualityScale& q : kScales) {
    gtk_box_pack_start(GTK_BOX(col), gtk_label_new(q.label), FALSE, FALSE, 0);
    GtkAdjustment* adj = gtk_adjustment_new(q.value, q.lo, q.hi, 1, 1, 0);
    g_object_set_data(G_OBJECT(adj), "glarea", glarea);
    GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, adj);
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_LEFT);
    // Connected after the adjustment got its starting value, so building the window changes no
    // setting; the number tells the handler which slider moved.
    g_signal_connect(adj, "value-changed", G_CALLBACK(quality_changed), GINT_TO_POINTER(k));
    gtk_box_pack_start(GTK_BOX(col), scale, FALSE, FALSE, 0);
    ++k;
  }
  GtkWidget* close = gtk_button_new_with_label("Close");
  g_signal_connect(close, "clicked", G_CALLBACK(graphics_close_clicked), nullptr);
  gtk_box_pack_start(GTK_BOX(col), close, FALSE, FALSE, 2);
  gtk_container_add(GTK_CONTAINER(frame), col);
  gtk_container_add(GTK_CONTAINER(w), frame);
  // Shows the contents but not the window itself; the menu callback that asked for it makes it
  // visible.
  gtk_widget_show_all(frame);
  return w;
}

BuilderWindow* builder_window() { return g_builder.get(); }

// Brings the Undo and Redo menu items and buttons in line with the history. Call it after anything
// that adds, undoes or drops a history entry. An empty tip leaves the button's present tooltip
// alone.
void sync_controls(BuilderWindow& b) {
  const UndoControls& c = b.history.controls;
  b.menu->set_sensitive("/Edit/Undo", c.undo_sensitive);
  b.menu->set_sensitive("/Edit/Redo", c.redo_sensitive);
  if (GtkWidget* u = builder_button(b, "Undo")) {
    gtk_widget_set_sensitive(u, c.undo_sensitive);
    if (!c.undo_tip.empty()) gtk_widget_set_tooltip_text(u, c.undo_tip.c_str());
  }
  if (GtkWidget* r = builder_button(b, "Redo")) {
    gtk_widget_set_sensitive(r, c.redo_sensitive);
    if (!c.redo_tip.empty()) gtk_widget_set_tooltip_text(r, c.redo_tip.c_str());
  }
}

GtkWidget* builder_button(const BuilderWindow& b, const std::string& tooltip) {
  // Null once the window is destroyed, and null for a label that was never stored, so callers that
  // may run at such times test the result.
  if (!b.window) return nullptr;
  return GTK_WIDGET(g_object_get_data(G_OBJECT(b.window), tooltip.c_str()));
}

void set_status_message(BuilderWindow& b) {
  const BuildDisp& d = bdisp(b);
  const StatusTexts t = status_texts(b.state.build_mode, b.state.unrestricted, d.auto_torsion,
                                     d.auto_selection, b.model->ff_kind);
  push(b.status_tool, t.tool);
  push(b.status_bar, t.hint);
  push(b.status_mode, t.mode);
  push(b.status_torsion, t.torsion);
  push(b.status_select, t.select);
  push(b.status_ffld, t.ffld);
  // The colour channels are 16 bits wide and CSS wants 8: 65535 >> 8 is 255, printed as ff. The
  // rule has a fixed length well below the buffer's 96 bytes, and loading it replaces the
  // provider's previous rule.
  char rule[96];
  std::snprintf(rule, sizeof rule, "* { background-color: #%02x%02x%02x; }",
                t.mode_rgb[0] >> 8, t.mode_rgb[1] >> 8, t.mode_rgb[2] >> 8);
  gtk_css_provider_load_from_data(b.mode_css, rule, -1, nullptr);
}

// Gives hydro_fill the window's history and a way to refresh the info text, then updates the Undo
// and Redo controls. It does not draw; the menu path redraws after it, and other callers have to
// do so themselves.
int builder_hydro_fill(BuilderWindow& b) {
  EditEnv env;
  env.history = &b.history;
  env.info_update = [&b] {
    if (builder_services().binfo_win_update) builder_services().binfo_win_update(nullptr, 0, b.window);
  };
  const int n = hydro_fill(*b.model, b.state, env);
  sync_controls(b);
  return n;
}

GtkWidget* builder_subwindow(BuilderWindow& b, const char* title) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  set_program_icon(w);
  gtk_window_set_title(GTK_WINDOW(w), title);
  gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(b.window));
  // The subwindow dies with the builder window, so the pointer to b attached below is not used
  // beyond the main window's life.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(w), TRUE);
  g_object_set_data(G_OBJECT(w), "model_data", &b);
  return w;
}

// Registers a subwindow under a key on the main window, so later calls can find it instead of
// making another. The key is kept as a bare pointer and not copied, so pass a string literal or
// other storage that outlives the subwindow.
void keep_subwindow(BuilderWindow& b, GtkWidget* win, const char* key, GCallback on_delete) {
  g_signal_connect(win, "delete-event", on_delete, nullptr);
  g_object_set_data(G_OBJECT(b.window), key, win);
  g_object_set_data(G_OBJECT(win), "kept_as", const_cast<char*>(key));
  // The window goes with the builder window; forget it then.
  g_signal_connect(win, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer top) {
                     // Clears the entry under which the window was kept, so a later lookup yields
                     // null rather than a destroyed widget.
                     const auto* k = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "kept_as"));
                     g_object_set_data(G_OBJECT(top), k, nullptr);
                   }),
                   b.window);
}

void builder_redraw(BuilderWindow& b) {
  // An unrealized area has nothing to draw on yet. The render signal is queued here, not drawn at
  // once, so several calls in a row cost one frame.
  if (b.glarea && gtk_widget_get_realized(b.glarea)) gtk_gl_area_queue_render(GTK_GL_AREA(b.glarea));
}

// To be called after coordinates change: redraws, refreshes the info text, and renews the X, Y and
// Z entries if an atom is being shown there (coords_atom is -1 otherwise).
void builder_atoms_moved(BuilderWindow& b) {
  builder_redraw(b);
  binfo_win_update(b);
  if (b.coords_atom >= 0 && b.glarea) show_coordinates(b, b.glarea, b.coords_atom, nullptr);
}

bool save_builder_png(BuilderWindow& b, const std::string& path) {
  GtkGLArea* a = GTK_GL_AREA(b.glarea);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return false;
  // Outside the render signal the area's framebuffer is not bound, so it is attached here;
  // otherwise the drawing and the pixel read would go to another buffer.
  gtk_gl_area_attach_buffers(a);
  const int s = gtk_widget_get_scale_factor(b.glarea);
  const int w = gtk_widget_get_allocated_width(b.glarea) * s;
  const int h = gtk_widget_get_allocated_height(b.glarea) * s;
  draw_now(b, w, h);
  // Waits until the drawing is complete before the pixels are read back and written.
  glFinish();
  return write_png(path, RgbImage{w, h, read_rgb_pixels(w, h)});
}

// Rebuilds the deck entries of the Calculation menu from the current file name. It also runs when
// the menu shows, so no pointer or reference into calc_entries may be kept beyond one callback.
void update_calc_menu(BuilderWindow& b) {
  b.menu->set_sensitive("/Calculation/New", b.model->n_atoms > 0);
  GtkWidget* calc = b.menu->find("/Calculation");
  GtkWidget* menu = calc ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(calc)) : nullptr;
  if (!menu) return;
  // Removes the items added last time; the fixed entries from kMenu are not in this list and stay.
  for (GtkWidget* w : b.calc_items) gtk_widget_destroy(w);
  b.calc_items.clear();
  b.calc_entries = calculation_entries(b.file_name, "", process_env());
  for (std::size_t i = 0; i < b.calc_entries.size(); ++i) {
    const CalcEntry& e = b.calc_entries[i];
    GtkWidget* item = e.separator ? gtk_separator_menu_item_new()
                                  : gtk_menu_item_new_with_label(e.label.c_str());
    if (!e.separator) {
      GtkWidget* sub = gtk_menu_new();
      for (int a = 0; a < 6; ++a) {
        GtkWidget* s = gtk_menu_item_new_with_label(kDeckItems[a]);
        const bool on = deck_item_sensitive(a, e, conf());
        gtk_widget_set_sensitive(s, on);
        // Packs the entry's index and the action: entry 2 with action 3 gives 23, which
        // deck_item_activated takes apart. Separators use up an index too, so the number always
        // matches the position in calc_entries; actions stop at 5 and cannot spill over into the
        // tens.
        g_object_set_data(G_OBJECT(s), "deck_item", GINT_TO_POINTER(int(i) * 10 + a));
        g_signal_connect(s, "activate", G_CALLBACK(deck_item_activated), nullptr);
        gtk_menu_shell_append(GTK_MENU_SHELL(sub), s);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show_all(item);
    b.calc_items.push_back(item);
  }
}

void build_mode_status_clicked(BuilderWindow& b) {
  b.menu->set_active(b.state.unrestricted ? "/Build/Mode/Restricted" : "/Build/Mode/Unrestricted",
                     true);
}

// Adds the present model to the history and updates the Undo and Redo controls in one step, so
// callers elsewhere cannot forget the second half.
void builder_record_undo(BuilderWindow& b, int code) {
  save_to_undo(b.history, *b.model, b.state, code, std::cerr);
  sync_controls(b);
}

// This and the two functions below open the helpers of the unnamed namespace to other source
// files; any rules noted there hold here as well.
bool builder_may_discard(BuilderWindow& b) { return may_discard(b); }

void builder_replace_model(BuilderWindow& b, std::unique_ptr<BModel> m, const std::string& name) {
  replace_model(b, std::move(m), name);
}

void builder_new_model(BuilderWindow& b) { new_model(b); }

// Writes the model in the format that the path implies and returns the writer's result, 1 for
// success. Only a native .xlb save gives the window its new name and title; writing another kind
// is an export, and the model keeps the file it belonged to. Failure is reported here, so callers
// need no message of their own.
int builder_save_as(BuilderWindow& b, const std::string& path) {
  int left_out = 0;
  const int r = save_build_model(path, *b.model, b.state, process_env(), std::cerr, &left_out);
  if (r == 1 && save_kind(path) == SaveKind::xlb) {
    b.file_name = path;
    set_title(b);
    update_recent_files_menu(b);
    if (left_out > 0)
      quick_message(std::to_string(left_out) +
                        " constraint(s) naming a removed atom (\"ERR\") were left out of the "
                        "constraints file.\n",
                    "Save", 1, GTK_WINDOW(b.window));
  }
  if (r != 1)
    quick_message("Error writing to file " + path + "\n", "Save", 3, GTK_WINDOW(b.window));
  return r;
}

// Creates the window and its model, from a file if one is named, and returns 1 when it is ready,
// or 0 if not even an empty model could be made. The steps depend on order: the model comes first
// because menus, view and movie window use it, then the menu bar, then the toolbars and status
// fields, and only then the history, whose sync_controls touches menu and buttons.
int open_builder(const std::string& file, int gl_mode) {
  if (gl_mode & 4) {
    // the GL areas draw into framebuffer objects, which have no stereo buffers
    std::cerr << "No appropriate OpenGL-capable visual found.\n" << std::flush;
    std::exit(1);
  }
  g_builder = std::make_unique<BuilderWindow>();
  BuilderWindow& b = *g_builder;
  b.gl_mode = gl_mode;
  std::string note;
  if (!file.empty()) {
    ReadFlags flags;
    b.model = read_build_file(file, flags, std::cerr);
    // The name "-" is read but not kept, as it is no file to save to later.
    if (b.model && file != "-") b.file_name = file;
    // Tells the user which parts the file did not contain and are worked out instead; the text is
    // held back until the window is visible.
    if (b.model && (!flags.connectivity || !flags.sybyl || !flags.uff)) {
      if (!flags.connectivity) note += "Autodetecting connectivity.\n";
      if (!flags.sybyl) note += "Autodetecting Sybyl5.2 Force Field symbols.\n";
      if (!flags.uff) note += "Autodetecting Universal Force Field symbols\n";
    }
    // A file that is there but gives no molecule is not written over by
    // the first save: the model stays untitled.
    if (!b.model && file != "-" && !isafile(file)) b.file_name = file;
    if (!b.model && isafile(file)) note = "Unable to read the builder file\n" + file + "\n";
  }
  if (!b.model) b.model = create_empty_bmodel(std::cerr);
  if (!b.model) return 0;
  BuildDisp& d = bdisp(b);
  const Options& o = conf().options;
  // Settings above 8 have no entry in kStyleNames, which is indexed with this value below; 12, for
  // example, becomes 5, Ball&StickII.
  d.mol_mode = o.mol_mode > 8 ? 5 : o.mol_mode;
  {
    // The configuration read at start, which Save Settings rewrites.
    std::ostringstream quiet;
    b.conf_name = get_conf_name(process_env(), conf_defaults(), quiet, quiet);
  }

  b.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(b.window), 1028, 750);
  set_program_icon(b.window);
  set_title(b);
  g_signal_connect(b.window, "delete-event", G_CALLBACK(on_delete), nullptr);
  gtk_widget_realize(b.window);
  if (!conf().basic_blocks_path.empty())
    show_splash(b.window, conf().basic_blocks_path + "/splash.xpm");
  // The Frame Capture window of the model's view settings, hidden until
  // "/Display/Capture/Movie" shows it; it goes with the window.
  if (b.model->view)
    b.movie = create_movie_window(*b.model->view, [] {
      if (BuilderWindow* w = builder_window(); w && w->menu)
        w->menu->set_active("/Display/Capture/Movie", false);
    });
  g_signal_connect(b.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* w = static_cast<BuilderWindow*>(data);
                     destroy_movie_window(w->movie);
                     w->window = nullptr;  // no handle to a destroyed window
                   }),
                   &b);

  GtkWidget* top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  GtkWidget* main_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  b.menu = std::make_unique<MenuBar>(kMenu, GTK_WINDOW(b.window), menu_cb, &b);
  g_object_set_data(G_OBJECT(b.window), "item_factory", b.menu.get());
  gtk_box_pack_start(GTK_BOX(main_box), b.menu->widget(), FALSE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(main_box), make_toolbar(b, kTop), FALSE, FALSE, 0);

  b.glarea = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(b.glarea), TRUE);
  // With automatic rendering off, the area is drawn when builder_redraw queues it; a change to the
  // model without that call would not appear.
  gtk_gl_area_set_auto_render(GTK_GL_AREA(b.glarea), FALSE);
  gtk_widget_set_size_request(b.glarea, 400, 500);
  g_signal_connect(b.glarea, "realize", G_CALLBACK(glarea_realize), nullptr);
  g_signal_connect(b.glarea, "render", G_CALLBACK(glarea_render), nullptr);
  connect_glarea_steps(b.glarea);
  g_object_set_data(G_OBJECT(b.window), "build_glarea", b.glarea);
  g_object_set_data(G_OBJECT(b.window), "glarea", b.glarea);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), b.glarea);
  gtk_box_pack_start(GTK_BOX(main_box), frame, TRUE, TRUE, 0);
  {
    // The info text, hidden until "/Window/Info"; its font is info_font.
    GtkWidget* text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
    const std::string& f = conf().options.info_font;
    const std::string font = f.empty() ? std::string("monospace 9") : f;
    PangoFontDescription* fd = pango_font_description_from_string(font.c_str());
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_override_font(text, fd);
    G_GNUC_END_IGNORE_DEPRECATIONS
    pango_font_description_free(fd);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(scroll, -1, 80);
    gtk_container_add(GTK_CONTAINER(scroll), text);
    // Keeps the show_all at the end from revealing the info text; the text view itself is shown
    // now, so later only the scrolled window has to be switched.
    gtk_widget_set_no_show_all(scroll, TRUE);
    gtk_widget_show(text);
    gtk_box_pack_start(GTK_BOX(main_box), scroll, FALSE, TRUE, 0);
    g_object_set_data(G_OBJECT(b.window), "info_text", text);
  }

  GtkWidget* coords = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 1);
  for (auto [axis, key] : {std::pair{"  X:", "Xentry"}, {"  Y:", "Yentry"}, {"  Z:", "Zentry"}}) {
    gtk_box_pack_start(GTK_BOX(coords), gtk_label_new(axis), FALSE, FALSE, 0);
    GtkWidget* e = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(e), 9);
    gtk_entry_set_width_chars(GTK_ENTRY(e), 6);
    gtk_entry_set_text(GTK_ENTRY(e), "0.0");
    gtk_box_pack_start(GTK_BOX(coords), e, FALSE, FALSE, 2);
    // The coordinate entries hang on the drawing area, not on the window, under the keys Xentry,
    // Yentry and Zentry.
    g_object_set_data(G_OBJECT(b.glarea), key, e);
  }
  gtk_box_pack_start(GTK_BOX(coords), gtk_label_new(" "), TRUE, TRUE, 0);
  b.status_torsion = status_field(120);
  b.status_select = status_field(120);
  b.status_ffld = status_field(120);
  gtk_box_pack_start(GTK_BOX(coords), in_event_box(b.status_torsion, 1), TRUE, TRUE, 2);
  gtk_box_pack_start(GTK_BOX(coords), in_event_box(b.status_select, 2), TRUE, TRUE, 2);
  gtk_box_pack_start(GTK_BOX(coords), in_event_box(b.status_ffld, 3), TRUE, TRUE, 2);
  gtk_box_pack_end(GTK_BOX(main_box), coords, FALSE, FALSE, 0);
  GtkWidget* top_hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 1);
  gtk_box_pack_start(GTK_BOX(top_hbox), main_box, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(top), top_hbox, TRUE, TRUE, 0);
  // The lower toolbar in a box of its own, which resize_window moves
  // between the two vertical boxes as the window width crosses 1158.
  GtkWidget* bot_handle = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(bot_handle), make_toolbar(b, kBottom), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top), bot_handle, FALSE, FALSE, 0);
  // resize_window receives just the main window, so the boxes it rearranges are stored on it by
  // name. They must be in place before the signal is connected.
  for (auto [key, w] : {std::pair{"top_hbox", top_hbox}, {"main_vbox", main_box},
                        {"top_vbox", top}, {"bot_toolbar_handle", bot_handle}})
    g_object_set_data(G_OBJECT(b.window), key, w);
  g_signal_connect(b.window, "configure-event", G_CALLBACK(resize_window), nullptr);

  GtkWidget* status_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 1);
  b.status_tool = status_field(110);
  b.status_bar = gtk_statusbar_new();
  b.status_mode = status_field(140);
  b.mode_box = in_event_box(b.status_mode, 0);
  b.mode_css = gtk_css_provider_new();
  // The provider is attached to this one event box, so the rule "*" that set_status_message loads
  // colours the mode field and not the whole window.
  gtk_style_context_add_provider(gtk_widget_get_style_context(b.mode_box),
                                 GTK_STYLE_PROVIDER(b.mode_css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data(G_OBJECT(b.status_mode), "event_box", b.mode_box);
  gtk_box_pack_start(GTK_BOX(status_row), b.status_tool, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(status_row), b.status_bar, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(status_row), b.mode_box, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(top), status_row, FALSE, FALSE, 0);
  for (auto [key, w] : {std::pair{"status_tool", b.status_tool}, {"status_bar", b.status_bar},
                        {"status_mode", b.status_mode}, {"status_torsion", b.status_torsion},
                        {"status_select", b.status_select}, {"status_ffld", b.status_ffld}})
    g_object_set_data(G_OBJECT(b.window), key, w);
  gtk_container_add(GTK_CONTAINER(b.window), top);

  // Off at the start; set_build_mode enables them when the user goes to unrestricted building.
  for (const char* t : kValenceTools) gtk_widget_set_sensitive(builder_button(b, t), FALSE);
  gtk_widget_set_sensitive(builder_button(b, "Snap To Plane"), FALSE);
  b.menu->set_sensitive("/Help/Contents", readable(conf().help_path) != 0);

  // the segment frame at the right of the drawing area, and the tool popups
  gtk_box_pack_start(GTK_BOX(top_hbox), create_segment_frame(b), FALSE, FALSE, 2);
  create_builder_popups();

  // From here on menus, buttons and status fields exist, which restart_history needs for its
  // sync_controls. The view is fitted first.
  fit(b);
  restart_history(b);
  gtk_widget_show_all(b.window);
  const MenuBar& mb = *b.menu;
  // The stored options are applied by switching the menu items, so their callbacks bring the
  // settings, toolbar toggles and subwindows along. This is done after the widgets are shown.
  mb.set_active(std::string("/Display/View Mode/") + kStyleNames[d.mol_mode], true);
  mb.set_active("/Build/Auto Selection", o.auto_selection);
  mb.set_active("/Build/Auto Torsion", o.auto_torsion);
  mb.set_active("/Build/Zoom Animation", o.zoom_anim);
  mb.set_active("/Build/Connect Animation", o.connect_anim);
  mb.set_active("/Build/Chiral Animation", o.chiral_anim);
  mb.set_active("/Build/Show Angle Presets", o.angle_presets);
  mb.set_active("/Build/Show Plane Shift", o.plane_shift);
  mb.set_active("/Display/Coordinates", o.coordinates);
  mb.set_active("/Display/Labels", o.labels);
  mb.set_active("/Display/Hydrogen Hide", o.hydro_hide);
  // Set directly as well, so that both fields agree with the options even where the menu item was
  // already in the wanted state and no callback ran. The status texts are written right after,
  // since they read these fields.
  d.auto_selection = o.auto_selection;
  d.auto_torsion = o.auto_torsion;
  set_status_message(b);
  update_recent_files_menu(b);
  g_signal_connect(gtk_menu_item_get_submenu(GTK_MENU_ITEM(b.menu->find("/Calculation"))), "show",
                   G_CALLBACK(calc_menu_showing), nullptr);
  update_calc_menu(b);
  builder_redraw(b);
  // Shown last, with the finished window behind it as its parent.
  if (!note.empty()) quick_message(note, "Read", 0, GTK_WINDOW(b.window));
  return 1;
}

}  // namespace orvane
