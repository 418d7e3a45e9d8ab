/*
 * Turns pointer events on the builder's drawing area into edits and view changes. Each handler
 * converts the GDK event, picks the item under the pointer and asks current_action for an action
 * number; press starts a gesture, motion carries it on in increments and shows previews, and
 * release completes it through one step function per action, recording undo for many of them.
 * BuildState holds choices that span several clicks, while a file-level Gesture holds the last
 * press, the last motion and the free-spin timer. Script steps send synthetic events through the
 * same handlers.
 */
#include "builder/gui/steps.h"

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "builder/core/constr.h"
#include "builder/core/edit.h"
#include "builder/core/fuse.h"
#include "builder/core/moves.h"
#include "builder/core/plane.h"
#include "builder/core/select.h"
#include "builder/core/structure.h"
#include "builder/gui/bdraw.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/clippage.h"
#include "builder/gui/constrwin.h"
#include "builder/gui/libpages.h"
#include "builder/gui/plane.h"
#include "builder/gui/presets.h"
#include "builder/gui/segment.h"
#include "viewer/calc/motion.h"
#include "viewer/calc/trackball.h"
#include "viewer/calc/geometry.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"
#include "viewer/core/services.h"
#include "viewer/gui/cursors.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/scriptrun.h"

namespace orvane {

namespace {

constexpr double kDeg = 0.017453292519943295;
// Model coordinates are in bohr; the coordinate entries show ångström.
constexpr double kBohrToAngstrom = 0.52917706;

// The gesture carried between the handlers (one builder window a process).
struct Gesture {
  double press[2] = {0.0, 0.0};  // the last press, as the event gave it
  float last[2] = {0.0f, 0.0f};  // the previous motion, whole pixels
  int saved_sphere = -1;         // sphere quality while the view turns
  guint spin_tag = 0;            // the free-spin timer
  float spin_quat[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
// Shared by the press, motion and release handlers and the spin timer.
Gesture g;

// Drawing size in device pixels, plus the factor that converts from GTK's logical pixels.
struct Area {
  int w = 1, h = 1;  // pixels of the drawing
  int scale = 1;
};

Area area_of(GtkWidget* a) {
  Area r;
  r.scale = gtk_widget_get_scale_factor(a);
  // At least one pixel, so the aspect ratio never divides by zero.
  r.w = std::max(1, gtk_widget_get_allocated_width(a) * r.scale);
  r.h = std::max(1, gtk_widget_get_allocated_height(a) * r.scale);
  return r;
}

// The builder window with its model, or none.
BuilderWindow* active_window() {
  BuilderWindow* b = builder_window();
  return b && b->model ? b : nullptr;
}

// Takes logical pixels and returns one index over atoms and then bonds, or -1 when the area is not
// realized or has no working GL context.
int pick(BuilderWindow& b, GtkWidget* area, double x, double y) {
  if (!gtk_widget_get_realized(area)) return -1;
  gtk_gl_area_make_current(GTK_GL_AREA(area));
  if (gtk_gl_area_get_error(GTK_GL_AREA(area))) return -1;
  const Area a = area_of(area);
  return builder_pick(*b.model, b.state, b.view, a.w, a.h, int(x * a.scale), int(y * a.scale));
}

// The world point under window (x, y), y counted from the top.
void world_point(BuilderWindow& b, GtkWidget* area, double x, double y, double* out) {
  const Area a = area_of(area);
  double mv[16], proj[16];
  builder_modelview(b.view, mv);
  builder_projection(b.view, double(a.w) / double(a.h), proj, builder_far_plane(b.view, *b.model));
  // The projection is rebuilt from the view rather than read from GL, so no context is needed. y
  // is flipped: at scale 2 and a.h 600, y 100 becomes 600 - 200 = 400.
  const int vp[4] = {0, 0, a.w, a.h};
  get_mouse_world_coords(*b.model, b.state, mv, proj, vp, x * a.scale, a.h - y * a.scale, out);
}

void set_pointer(GtkWidget* area, int code) {
  if (GdkWindow* w = gtk_widget_get_window(area))
    gdk_window_set_cursor(w, cursor_of_slot(cursor_slot(code, code, code)));
}

// The tool's own shape (codes 0 and 1), the action's (-n) or the arrow (-10).
void set_pointer_for(BuilderWindow& b, GtkWidget* area, int code) {
  // Any code other than 0 and 1 goes through unchanged, as the press handler's 2 does.
  if (code == 0 || code == 1) code = -b.state.build_mode;
  set_pointer(area, code);
}

void refresh_info(BuilderWindow& b) { binfo_win_update(b); }

// Two atoms closer than 0.3 bohr.
int close_contacts(const BModel& m) {
  std::vector<const double*> points(std::size_t(m.n_atoms));
  for (int i = 0; i < m.n_atoms; ++i) points[std::size_t(i)] = m.atom_coords[i];
  return coord_overlap(points.data(), m.n_atoms, 0.3) ? 1 : 0;
}

// Bonds follow atoms in the pick index: with 10 atoms and 9 bonds, 10 to 18 are bonds 0 to 8.
bool is_bond(const BModel& m, int picked) { return picked >= m.n_atoms && picked < m.n_atoms + m.n_bonds; }

// The picked bond when chiral_bond accepts it as the second chirality bond
// (another bond sharing an atom with the first), else -1; `shared` the atom.
int chiral_partner(BModel& m, const BuildState& s, int picked, int& shared) {
  // `shared` is written just when the bond passes both tests, so callers start it at -1. Motion
  // uses this for the preview and release for the change, which keeps the two in agreement.
  if (!is_bond(m, picked)) return -1;
  const int bond = picked - m.n_atoms;
  if (bond == s.chiral_bonds[0] || !chiral_bond(m, bond)) return -1;
  shared = model_bonds_connection(m, bond, s.chiral_bonds[0]);
  return shared >= 0 ? bond : -1;
}

// The element and types that insert and replace give (carbon until a
// block or element is chosen).
NewAtom new_atom_settings(BuilderWindow& b) {
  const BuildDisp& d = bdisp(b);
  if (d.new_element < 0) return NewAtom{};
  return NewAtom{d.new_element, d.new_sybyl_type, d.new_uff_type};
}

// The editing operations' view of the window.
EditEnv edit_env(BuilderWindow& b) {
  // The callbacks capture the window by reference and history points into it, so an EditEnv is
  // made afresh for each operation and must not outlive the window.
  EditEnv env;
  env.history = &b.history;
  env.err = &std::cerr;
  env.new_atom = new_atom_settings(b);
  env.info_update = [&b] { refresh_info(b); };
  env.message = [&b](const char* title, const char* text) {
    quick_message(text, title, 0, GTK_WINDOW(b.window));
  };
  env.insert_model = [&b](BModel& m, BuildState& s, const Molecule& seg, const double* point) {
    insert_segment_at(b, m, s, seg, point);
  };
  return env;
}

// The fragment that insert and attach add, the segment (none: a free
// valence), and its attachment atom.
const Molecule* current_fragment(BuilderWindow& b, int*& attach_atom) {
  // Gives callers something to dereference when there is no segment. It is reset on each call so
  // that a value written through the pointer earlier does not linger.
  static int none = -1;
  none = -1;
  attach_atom = &none;
  SegmentView* v = segment_view(b);
  if (!v || !v->model || !v->model->props) return nullptr;
  attach_atom = &v->model->props->sel_fragment;
  return v->model.get();
}

}  // namespace

// An atom's own position takes precedence over the world point. With neither, the entries keep
// their text, but coords_atom is already -1.
void show_coordinates(BuilderWindow& b, GtkWidget* area, int picked, const double* world) {
  const bool atom = is_atom(*b.model, picked);
  b.coords_atom = atom ? picked : -1;
  if (!atom && !world) return;
  const double* p = atom ? b.model->atom_coords[picked] : world;
  const char* keys[3] = {"Xentry", "Yentry", "Zentry"};
  for (int k = 0; k < 3; ++k) {
    auto* e = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(area), keys[k]));
    if (!e) continue;
    char text[32];
    // For example 2.0 bohr is shown as 1.058.
    std::snprintf(text, sizeof text, "%-6.3lf", p[k] * kBohrToAngstrom);
    gtk_entry_set_text(GTK_ENTRY(e), text);
  }
}

void clear_coordinates(BuilderWindow& b, GtkWidget* area) {
  b.coords_atom = -1;
  for (const char* key : {"Xentry", "Yentry", "Zentry"})
    if (auto* e = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(area), key)))
      gtk_entry_set_text(GTK_ENTRY(e), "0.0");
}

namespace {

// While the view turns the spheres use the rotation quality.
void rotation_quality_on(BuilderWindow& b) {
  BuildDisp& d = bdisp(b);
  // Saved once per turn: a second motion would otherwise store the rotation quality as the one to
  // restore. -1 means nothing is saved.
  if (g.saved_sphere < 0) g.saved_sphere = d.sphere_quality;
  d.sphere_quality = d.rotation_quality;
}
void rotation_quality_off(BuilderWindow& b) {
  // Runs on every button release, so it must do nothing when no turn was under way.
  if (g.saved_sphere < 0) return;
  bdisp(b).sphere_quality = g.saved_sphere;
  g.saved_sphere = -1;
}

int spin_speed(const BuilderWindow& b) { return b.model->view ? b.model->view->spin_speed : 10; }

// Safe to repeat: the tag is zeroed with the source, so no stale id is removed later.
void stop_spin(BuilderWindow& b) {
  if (g.spin_tag) g_source_remove(g.spin_tag);
  g.spin_tag = 0;
  b.state.spinning = 0;
}

// One step of the free spin about the flick's axis.
gboolean spin_tick(gpointer) {
  BuilderWindow* b = builder_window();
  if (!b || !b->model || !b->state.spinning) {
    // Returning G_SOURCE_REMOVE already destroys the source; the tag is cleared so that nobody
    // passes the dead id to g_source_remove.
    g.spin_tag = 0;
    return G_SOURCE_REMOVE;
  }
  // A throwaway block that just carries the flick's quaternion to spin_step, which turns the
  // builder's own view.
  DispBlock d;
  d.spin_free = 1;
  std::copy_n(g.spin_quat, 4, d.spin_quat);
  spin_step(d, spin_speed(*b), b->view.quat);
  builder_redraw(*b);
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool is_click(double press_x, double press_y, double release_x, double release_y) {
  // The difference is cut to whole pixels, so 3.9 still counts as a click and 4.0 does not. Each
  // axis is tested alone, making the tolerance a square.
  const int dx = int(release_x - press_x), dy = int(release_y - press_y);
  return dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3;
}

double drag_angle(double dy, int h, bool shift) {
  // A drag over the full height is 400 degrees, or 1 degree with Shift. For 60 pixels of 600 that
  // is 40 degrees (0.698 rad), or 0.1 degree with Shift.
  const double a = dy / double(h > 0 ? h : 1) * kDeg;
  return shift ? a : a * 400.0;
}

float zoom_after_drag(float zoom, double dy, int h) {
  // A full-height drag changes the eye distance by 40, held within 5 to 400: from 20, dragging up
  // 300 of 600 pixels gives 0, which becomes 5.
  const double z = double(zoom) + dy / double(h > 0 ? h : 1) * 40.0;
  return float(std::clamp(z, 5.0, 400.0));
}

// Keeps the latest picks newest first, up to four atoms or three bonds. Picking one kind clears
// the other, so the info text has a single kind to describe.
void info_pick(Molecule& m, int picked) {
  int* atoms = m.sel_atoms;
  int* bonds = m.sel_bonds;
  if (picked >= 0 && picked < m.n_atoms) {
    // Shifts from the end so that no entry is overwritten early: picking atom 7 and then 3 gives
    // 3, 7, -1, -1, and a fifth pick drops the oldest.
    for (int k = 3; k > 0; --k) atoms[k] = atoms[k - 1];
    atoms[0] = picked;
    bonds[0] = bonds[1] = bonds[2] = -1;
    return;
  }
  // A pick of nothing, or an index beyond the bonds, empties both lists.
  if (picked < m.n_atoms || picked >= m.n_atoms + m.n_bonds) {
    std::fill_n(atoms, 4, -1);
    std::fill_n(bonds, 3, -1);
    return;
  }
  const int bond = picked - m.n_atoms;
  // A bond that does not touch the latest one starts a new chain, because angles and torsions need
  // adjoining bonds.
  if (bonds[0] != -1 && !model_bonds_connected(m, bond, bonds[0])) {
    bonds[0] = bond;
    bonds[1] = bonds[2] = -1;
  } else {
    bonds[2] = bonds[1];
    bonds[1] = bonds[0];
    bonds[0] = bond;
    // three bonds about one atom make no torsion
    if (bonds[2] != -1 &&
        model_bonds_connection(m, bonds[0], bonds[1]) == model_bonds_connection(m, bonds[1], bonds[2]))
      bonds[2] = -1;
  }
  std::fill_n(atoms, 4, -1);
}

}  // namespace orvane

namespace orvane {

// Fills just what the event type provides: buttons for press and release, held buttons and a time
// for motion. Other event types give the defaults at position 0, 0.
PointerEvent pointer_event(const GdkEvent* e) {
  PointerEvent ev;
  GdkModifierType state = GdkModifierType(0);
  double x = 0.0, y = 0.0;
  switch (e->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      ev.kind = e->type == GDK_BUTTON_PRESS    ? PointerKind::press
                : e->type == GDK_2BUTTON_PRESS ? PointerKind::double_press
                                               : PointerKind::release;
      ev.button = int(e->button.button);
      state = GdkModifierType(e->button.state);
      x = e->button.x;
      y = e->button.y;
      break;
    case GDK_MOTION_NOTIFY: {
      ev.kind = PointerKind::motion;
      state = GdkModifierType(e->motion.state);
      ev.held1 = (state & GDK_BUTTON1_MASK) != 0;
      ev.held2 = (state & GDK_BUTTON2_MASK) != 0;
      ev.held3 = (state & GDK_BUTTON3_MASK) != 0;
      x = e->motion.x;
      y = e->motion.y;
      timeval t{};
      // Taken from the same clock as the stamp the release handler stores, so the two times can be
      // compared.
      gettimeofday(&t, nullptr);
      ev.sec = long(t.tv_sec);
      ev.usec = long(t.tv_usec);
      break;
    }
    default:
      break;
  }
  ev.shift = (state & GDK_SHIFT_MASK) != 0;
  ev.control = (state & GDK_CONTROL_MASK) != 0;
  ev.x = int(x);
  ev.y = int(y);
  return ev;
}

// Starts a gesture. Most tools do their work at release; here they note the anchor, the moving
// atom or the band's first corner.
gboolean build_glarea_button_press(GtkWidget* area, GdkEventButton* e, gpointer) {
  BuilderWindow* bp = active_window();
  if (!bp) return FALSE;
  BuilderWindow& b = *bp;
  BModel& m = *b.model;
  BuildState& s = b.state;
  BuildDisp& d = bdisp(b);
  // Kept with fractions, unlike PointerEvent's whole pixels; the release tests for a click against
  // these values.
  g.press[0] = e->x;
  g.press[1] = e->y;
  const PointerEvent ev = pointer_event(reinterpret_cast<GdkEvent*>(e));
  // Pressing button 1 halts a free spin before the action is chosen.
  if (ev.button == 1 && g.spin_tag) stop_spin(b);
  const int picked = pick(b, area, e->x, e->y);
  set_status_message(b);
  set_pointer_for(b, area, 2);
  const int action = current_action(ev, m, s, picked);
  switch (action) {
    case 1: case 5: case 6: case 17: case 42:
      // The press point is the band's first corner and -1 marks the second as not set yet. Motion
      // stretches the band for 1, 5 and 6, while 17 and 42 compare the corner with the release
      // point to detect a press without movement.
      s.selbox[0] = ev.x;
      s.selbox[1] = ev.y;
      s.selbox[2] = s.selbox[3] = -1;
      builder_redraw(b);
      return FALSE;
    case 3: s.anchor_atom = -1; break;
    case 4:
      if (is_atom(m, picked)) {
        s.moving = picked;
        // With auto selection on, the selection is built around the atom now, since the following
        // motions move the selection as a whole.
        if (d.auto_selection) auto_select(m, s, picked, std::cerr);
        set_pointer(area, -4);
      } else {
        set_pointer(area, -37);
      }
      break;
    case 10: rot_angle_win_update(b); break;
    case 18: case 31: case 32: s.anchor_atom = picked; break;
    case 22: s.rotation_bond = -1; break;
    case 23: zoom_out(b.view, m); break;
    case 26:
      // Shows all atoms again; release_hide_nonessential sets these flags.
      for (int i = 0; i < m.n_atoms; ++i) m.build->hidden[std::size_t(i)] = 0;
      break;
    case 30: s.selbox[0] = -1; break;
    case 44:
      // The bond chosen for a length change becomes the rotation bond, is optimised, and the
      // selection is then dropped.
      s.rotation_bond = s.length_bond;
      optimize_bond(m, s, s.rotation_bond);
      deselect_all(m, s);
      break;
    case 50:
      // Works on the middle of the three info bonds, the one a torsion turns about.
      s.rotation_bond = s.rotate_info_bonds[1];
      torsion_adjust(b);
      deselect_all(m, s);
      break;
    default: break;
  }
  builder_redraw(b);
  return FALSE;
}

// Carries the gesture on. Drags are applied as differences from the previous motion, so each event
// changes the model or view by a small amount; undo is left to the release.
gboolean build_glarea_motion_notify(GtkWidget* area, GdkEventMotion* e, gpointer) {
  BuilderWindow* bp = active_window();
  if (!bp) return TRUE;
  BuilderWindow& b = *bp;
  BModel& m = *b.model;
  BuildState& s = b.state;
  const PointerEvent ev = pointer_event(reinterpret_cast<GdkEvent*>(e));
  const float x = float(ev.x), y = float(ev.y);
  const Area a = area_of(area);
  // Back to logical pixels, the unit of the event positions used with it.
  const float w = float(a.w) / float(a.scale), h = float(a.h) / float(a.scale);
  double world[3] = {0.0, 0.0, 0.0};
  world_point(b, area, x, y, world);
  const int picked = pick(b, area, x, y);
  const int action = current_action(ev, m, s, picked);
  // A default shape for the action; several cases below replace it.
  set_pointer(area, action >= 0 ? -action : -10);
  const double dy = double(y - g.last[1]);
  bool coords = false;
  switch (action) {
    case 1: case 5: case 6:
      s.selbox[2] = ev.x;
      s.selbox[3] = ev.y;
      builder_redraw(b);
      break;
    case 4:
      // The moving atom is set at press; when the press hit no atom, the motion just reports
      // coordinates.
      if (is_atom(m, s.moving)) {
        // Runs from the pointer's world point to the atom, that is, current position minus target.
        const double delta[3] = {m.atom_coords[s.moving][0] - world[0],
                                 m.atom_coords[s.moving][1] - world[1],
                                 m.atom_coords[s.moving][2] - world[2]};
        move_selection(m, s, delta);
        refresh_info(b);
        builder_redraw(b);
      } else {
        coords = true;
      }
      break;
    case 7:
      set_pointer(area, -10);
      // The length change uses the same drag scale as the angles: 60 of 600 pixels passes 0.698,
      // or a 400th of that with Shift.
      change_bond_length(m, s, drag_angle(dy, int(h), ev.shift));
      refresh_info(b);
      builder_redraw(b);
      coords = true;
      break;
    case 8:
    case 9:
      set_pointer(area, -10);
      if (action == 8) change_bond_angle(m, s, drag_angle(dy, int(h), ev.shift));
      else change_bond_torsion(m, s, drag_angle(dy, int(h), ev.shift));
      rot_angle_win_update(b);
      refresh_info(b);
      builder_redraw(b);
      break;
    case 10:
    case 42:
      set_pointer(area, -10);
      rotate_about_bond(m, s, drag_angle(dy, int(h), ev.shift));
      // The fused rotation (42) shares the turning but leaves the info bonds as they are.
      if (action == 10) select_info_bonds(m, s, s.rotation_bond);
      refresh_info(b);
      rot_angle_win_update(b);
      builder_redraw(b);
      break;
    case 22:
      b.view.zoom = zoom_after_drag(b.view.zoom, dy, int(h));
      builder_redraw(b);
      break;
    case 30: {
      float q[4];
      // Both points are mapped to -1..1 with y upward, from the previous motion to this one, and
      // the resulting turn is added to the view, not to the atoms.
      trackball(q, (2.0f * g.last[0] - w) / w, (h - 2.0f * g.last[1]) / h, (2.0f * x - w) / w,
                (h - 2.0f * y) / h);
      add_quats(q, b.view.quat, b.view.quat);
      // Lower quality for as long as the view turns; the button release restores it.
      rotation_quality_on(b);
      builder_redraw(b);
      break;
    }
    case 33: {
      float axis[3] = {0.0f, 0.0f, 1.0f}, q[4];
      // A turn about the screen's depth axis, driven by vertical movement alone: the full height
      // is 400 degrees.
      axis_to_quat(axis, float(dy / h * 400.0 * kDeg), q);
      s.selbox[2] = s.selbox[3] = -1;
      add_quats(q, b.view.quat, b.view.quat);
      rotation_quality_on(b);
      builder_redraw(b);
      break;
    }
    case 51:
      set_pointer(area, -51);
      coords = true;
      break;
    case 15: {
      set_pointer(area, -15);
      // Horizontal movement is scaled by the width and vertical by the height, each giving 400
      // degrees for the full extent.
      const double ax = double(x - g.last[0]) / w * 400.0 * kDeg;
      const double ay = dy / h * 400.0 * kDeg;
      reorient(m, s, b.view, ax, ay, ev.shift);
      rot_angle_win_update(b);
      refresh_info(b);
      builder_redraw(b);
      break;
    }
    case 13:
    case 40: {
      // Record 2 is the hover preview, while records 0 and 1 hold the first and second chosen
      // bonds. Action 13 needs a match to the first bond; action 40 tests the bond by itself.
      const bool ok = is_bond(m, picked) &&
                      (action == 13 ? fusable_match(m, s, picked - m.n_atoms, 2) != 0
                                    : fusable(m, s, picked - m.n_atoms, 2) != 0);
      if (!ok) s.fuse_records[2][kFuseBond] = -1;
      builder_redraw(b);
      coords = true;
      break;
    }
    case 18:
      // Redraws just when the highlighted atom changes, not on every pixel of movement.
      if (s.connect_atom != picked) {
        s.connect_atom = picked;
        builder_redraw(b);
      }
      set_pointer(area, -18);
      coords = true;
      break;
    case 31:
      if (connectable(m, s, picked)) {
        set_pointer(area, -31);
        s.connect_atom = picked;
      } else {
        set_pointer(area, -29);
      }
      builder_redraw(b);
      coords = true;
      break;
    case 32: {
      int* f = nullptr;
      const Molecule* frag = current_fragment(b, f);
      // An attachment atom that was never chosen is looked up now and stored in the segment
      // itself, so the release and later attaches use the same one.
      if (frag && *f < 0) *f = find_attach_atom(frag);
      if (attachable(m, picked, frag, *f)) {
        set_pointer(area, -32);
        if (s.connect_atom != picked) {
          // This mark is what release_attach checks before it adds the fragment.
          s.connect_atom = picked;
          builder_redraw(b);
        }
      } else {
        set_pointer(area, -29);
      }
      coords = true;
      break;
    }
    case 53: {
      int shared = -1;
      const int bond = chiral_partner(m, s, picked, shared);
      // The branches can be swapped just at an atom with more than three bonds; otherwise no
      // target is shown. The release applies the same limit.
      s.chiral_target = bond >= 0 && get_bond_count(m, shared) > 3 ? bond : -1;
      builder_redraw(b);
      break;
    }
    case 54:
      // The flick is measured once, from the release point to this first motion after it; later
      // motions leave the spin unchanged.
      if (!s.spinning) {
        trackball(g.spin_quat, (2.0f * float(s.release_pix[0]) - w) / w,
                  (h - 2.0f * float(s.release_pix[1])) / h, (2.0f * x - w) / w,
                  (h - 2.0f * y) / h);
        s.spinning = 1;
        // Removes a timer that may be left, so that two never turn the view at once.
        if (g.spin_tag) g_source_remove(g.spin_tag);
        g.spin_tag = g_timeout_add(guint(free_spin_interval(spin_speed(b))), spin_tick, nullptr);
        g_object_set_data(G_OBJECT(area), "tag_spin_free", GUINT_TO_POINTER(g.spin_tag));
      }
      break;
    default:
      // Leaving a connect or attach target removes its highlight; without one there is nothing to
      // redraw.
      if (s.connect_atom != -1) {
        s.connect_atom = -1;
        set_pointer(area, action >= 0 ? -action : -10);
        builder_redraw(b);
      }
      coords = true;
      break;
  }
  if (coords) show_coordinates(b, area, picked, world);
  // Stored last, because the cases above measure their drag from the old values.
  g.last[0] = x;
  g.last[1] = y;
  return TRUE;
}

namespace {

// What a release step works from: the window, the event, the world point
// under the pointer, the picked item and its category, the click test.
struct Release {
  // Holds references into the window, so it lives for a single release event. The handler fills
  // the remaining members before release_step runs.
  Release(BuilderWindow& w, GtkWidget* widget, const GdkEventButton* event)
      : b(w), m(*w.model), s(w.state), d(bdisp(w)), area(widget), e(event) {}
  BuilderWindow& b;
  BModel& m;
  BuildState& s;
  BuildDisp& d;
  GtkWidget* area;
  const GdkEventButton* e;
  double world[3] = {0.0, 0.0, 0.0};
  int picked = -1;
  bool click = false;
  int action = -1;
  // The steps read 1 as a bond and 2 or more as an atom; release_connect accepts 3 and 4 alone.
  int cat = 0;
  Area a;
  // Meaningful just when cat is 1; for an atom or an empty pick the result is negative.
  int bond() const { return picked - m.n_atoms; }  // the picked bond's index
};

// The atoms inside the rubber band (window pixels), selected.
void box_select(Release& r) {
  // The band is kept in logical pixels and converted to device pixels here.
  const BuildState& s = r.s;
  builder_box_select(r.m, r.s, r.b.view, r.a.w, r.a.h, s.selbox[0] * r.a.scale,
                     s.selbox[1] * r.a.scale, s.selbox[2] * r.a.scale, s.selbox[3] * r.a.scale);
}

// 1: zoom onto the atoms of the rubber band.
void release_zoom_box(Release& r) {
  if (valid_selbox(r.s)) {
    // The selection serves as scratch space for finding the bounding box, so whatever was selected
    // before is gone afterwards.
    deselect_all(r.m, r.s);
    box_select(r);
    r.s.rotation_bond = -1;
    float lo[3], hi[3];
    get_sel_bounding_box(r.m, lo, hi);
    deselect_all(r.m, r.s);
    // Limits still at 10000 and -10000 are taken as a box without atoms, and the view then stays
    // put.
    if (lo[0] != 10000.0f && hi[0] != -10000.0f) zoom_in(r.b.view, lo, hi);
  }
  std::fill_n(r.s.selbox, 4, -1);
}

// 2: the information pick.
void release_info_pick(Release& r) {
  info_pick(r.m, r.picked);
  refresh_info(r.b);
}

// 27: constraint pick: atoms as the info pick takes them, no bonds.
void release_constraint_pick(Release& r) {
  // A picked bond leaves the atoms chosen so far alone, while a pick of nothing clears them. The
  // constraint is then stored from the four atom slots in either case.
  BModel& m = r.m;
  if (is_atom(m, r.picked)) info_pick(m, r.picked);
  else if (r.picked < 0) std::fill_n(m.sel_atoms, 4, -1);
  std::fill_n(m.sel_bonds, 3, -1);
  set_constraint_data(m, m.sel_atoms, r.s.current_constraint);
  constraints_win_update(r.b);
}

// 4: the end of an atom's move.
void release_move(Release& r) {
  // Nothing was being moved, so there is no undo step to record.
  if (!is_atom(r.m, r.s.moving)) return;
  r.s.moving = -1;
  if (r.d.auto_selection) auto_deselect(r.m, r.s);
  // One undo entry for the whole drag, however many motions it took.
  builder_record_undo(r.b, 4);
  r.s.close_contacts = close_contacts(r.m);
}

// 5: the rubber band's atoms selected, or the picked item's flag toggled.
void release_box_select(Release& r) {
  BModel& m = r.m;
  // A drawn band takes precedence over the picked item; without one, the item's flag is flipped,
  // so a second click deselects it.
  if (valid_selbox(r.s)) {
    box_select(r);
    r.s.rotation_bond = -1;
  } else if (r.cat >= 2) {
    auto& f = m.build->sel_full[std::size_t(r.picked)];
    f = !f;
  } else if (r.cat == 1) {
    auto& f = m.build->bond_sel_full[std::size_t(r.bond())];
    f = !f;
  }
  std::fill_n(r.s.selbox, 4, -1);
}

// 6: every atom outside the rubber band hidden.
void release_hide_nonessential(Release& r) {
  BModel& m = r.m;
  if (valid_selbox(r.s)) {
    deselect_all(m, r.s);
    box_select(r);
    r.s.rotation_bond = -1;
    // With no atom in the band nothing is hidden, which avoids an empty picture. The flag is
    // assigned for every atom, so hidden atoms inside the band appear again.
    const int n = atoms_selected(m);
    for (int i = 0; i < m.n_atoms; ++i)
      m.build->hidden[std::size_t(i)] = n > 0 && !m.build->sel_full[std::size_t(i)];
    deselect_all(m, r.s);
  }
  std::fill_n(r.s.selbox, 4, -1);
}

// 7 and 10: the end of a bond length drag or a rotation about a bond.
void release_bond_drag(Release& r) { builder_record_undo(r.b, r.action); }

// 8 and 9: the end of an angle or torsion drag.
void release_angle_drag(Release& r) {
  rot_angle_win_update(r.b);
  refresh_info(r.b);
  builder_record_undo(r.b, r.action);
}

// 43: the bond-length bond.
void release_length_bond(Release& r) {
  // Needs a click on a bond; a drag or another target keeps the earlier choice.
  if (!r.click || r.cat != 1) return;
  BModel& m = r.m;
  const int bond = r.bond();
  r.s.length_bond = bond;
  select_bond_length_selection(m, r.s, bond);
  // The bond's direction is worked out once here, so the length drags that follow have a fixed
  // line to work along.
  normalize_2p(m.atom_coords[m.bonds[bond][0]], m.atom_coords[m.bonds[bond][1]], r.s.length_dir);
}

// 45 and 47: the first angle or torsion bond.
void release_first_bond(Release& r) {
  // The conditional picks the variable to assign: the angle's first bond for 45, the torsion's for
  // 47.
  if (r.click && r.cat == 1) (r.action == 45 ? r.s.angle_bonds[0] : r.s.torsion_bonds[0]) = r.bond();
}

// 46: the second angle bond, the bend's axis and angle.
void release_second_angle_bond(Release& r) {
  BModel& m = r.m;
  BuildState& s = r.s;
  // The second bond must differ from the first and share an atom with it; otherwise the first
  // choice stands and the user can click again.
  if (!(r.click && r.cat == 1 && r.bond() != s.angle_bonds[0] &&
        model_bonds_connected(m, r.bond(), s.angle_bonds[0])))
    return;
  s.angle_bonds[1] = r.bond();
  select_bond_angle_selection(m, s, s.angle_bonds[0], s.angle_bonds[1]);
  int* ia = m.sel_atoms;
  // The angle's three atoms go into slots 0, 1 and 3 of the selection; slot 2 is left as it was.
  // The axis and the saved angle below read the same three slots.
  model_bonds_2_unique_atoms(m, s.angle_bonds[0], s.angle_bonds[1], ia[0], ia[1], ia[3]);
  get_normal_to_plane_3p(m.atom_coords[ia[1]], m.atom_coords[ia[0]], m.atom_coords[ia[3]],
                         s.bend_axis);
  s.saved_torsion = b_xal_style_bend(m, ia[0], ia[1], ia[3]);
}

// 48: the second torsion bond.
void release_second_torsion_bond(Release& r) {
  // Same conditions as for an angle's second bond, but nothing is computed until the third bond is
  // known.
  if (r.click && r.cat == 1 && r.bond() != r.s.torsion_bonds[0] &&
      model_bonds_connected(r.m, r.bond(), r.s.torsion_bonds[0]))
    r.s.torsion_bonds[1] = r.bond();
}

// 49: the third torsion bond, the rotation bond and the torsion.
void release_third_torsion_bond(Release& r) {
  BModel& m = r.m;
  BuildState& s = r.s;
  const int bond = r.bond();
  // The third bond must be new and touch the second, not the first, so that the three form a chain
  // in the order they were clicked.
  if (!(r.click && r.cat == 1 && bond != s.torsion_bonds[0] && bond != s.torsion_bonds[1] &&
        model_bonds_connected(m, bond, s.torsion_bonds[1])))
    return;
  s.torsion_bonds[2] = bond;
  select_bond_torsion_selection(m, s, s.torsion_bonds[0], s.torsion_bonds[1], bond);
  // A torsion turns about its middle bond.
  s.rotation_bond = s.torsion_bonds[1];
  select_info_bonds(m, s, s.rotation_bond);
  // Turns the three info bonds into the four atoms of the torsion, which the last call here reads.
  model_bonds_sel_2_atom_sel(m, m.sel_bonds[0], m.sel_bonds[1], m.sel_bonds[2]);
  const int* ia = m.sel_atoms;
  s.saved_torsion = b_xal_style_torsion(m, ia[0], ia[1], ia[2], ia[3]);
}

// 3 and 32: the current fragment added at the world point.
void add_fragment(Release& r, int undo) {
  // Shared by insert and attach, which differ just in the undo code. Without a segment the
  // fragment is null and a free valence is added.
  int* f = nullptr;
  const Molecule* frag = current_fragment(r.b, f);
  EditEnv env = edit_env(r.b);
  add_atom(r.m, r.s, env, frag, *f, r.world);
  deselect_all(r.m, r.s);
  builder_record_undo(r.b, undo);
}

// 3: insert a new atom or fragment.
void release_insert(Release& r) {
  // A drag does not insert anything, so turning the view by accident leaves no stray atoms.
  if (!r.click) return;
  add_fragment(r, 3);
  r.s.close_contacts = close_contacts(r.m);
}

// 11: break a bond.
void release_break_bond(Release& r) {
  if (r.click && r.cat == 1) {
    EditEnv env = edit_env(r.b);
    break_bond(r.m, r.s, env, r.bond());
    sync_controls(r.b);
  }
  set_pointer(r.area, -34);
}

// 13: the second fuse bond; the fuse.
void release_fuse_bonds(Release& r) {
  BModel& m = r.m;
  BuildState& s = r.s;
  if (r.cat == 1) {
    // Record 1 takes the clicked bond, or -1 when it does not match the first one;
    // fuse_selected_bonds is called after either outcome.
    if (!fusable_match(m, s, r.bond(), 1)) s.fuse_records[1][kFuseBond] = -1;
    EditEnv env = edit_env(r.b);
    fuse_selected_bonds(m, s, env);
    select_info_bonds(m, s, s.rotation_bond);
    model_bonds_sel_2_atom_sel(m, m.sel_bonds[0], m.sel_bonds[1], m.sel_bonds[2]);
    builder_record_undo(r.b, 13);
  } else {
    // Releasing away from a bond gives up both choices, and the user starts again with the first
    // bond.
    s.fuse_records[0][kFuseBond] = s.fuse_records[1][kFuseBond] = -1;
  }
  s.fuse_records[2][kFuseBond] = -1;
}

// 18: replace an atom by the current element.
void release_replace(Release& r) {
  if (!r.click) return;
  EditEnv env = edit_env(r.b);
  replace_atom(r.m, r.s, env, r.picked);
  // The anchor was set at press; it is dropped so that it does not point to an atom the edit has
  // changed.
  r.s.anchor_atom = -1;
  builder_record_undo(r.b, 18);
}

// 20: delete a free valence.
void release_delete_valence(Release& r) {
  // Any atom other than a free valence is refused, as the removal below is the forced one.
  if (!(r.click && is_valence_atom(r.m, r.picked))) return;
  EditEnv env = edit_env(r.b);
  remove_atom_force(r.m, r.s, env, r.picked);
  r.s.anchor_atom = -1;
  builder_record_undo(r.b, 20);
}

// 31: connect the anchor atom to a terminal atom.
void release_connect(Release& r) {
  // There is no click test: the anchor comes from the press, so dragging from one atom to another
  // connects them too.
  if (r.cat != 3 && r.cat != 4) return;
  if (connectable(r.m, r.s, r.picked)) {
    EditEnv env = edit_env(r.b);
    create_bond_between(r.m, r.s, env, r.s.anchor_atom, r.picked);
    // The hint appears just when the unrestricted mode is off, since switching it on is the remedy
    // offered.
    builder_record_undo(r.b, 31);
  } else if (!r.s.unrestricted) {
    quick_message("Cannot connect.  Switch to Unrestricted mode\nin Build/Mode to make these "
                  "connections.",
                  "Connect", 0, GTK_WINDOW(r.b.window));
  }
}

// 32: attach the current fragment at a terminal atom.
void release_attach(Release& r) {
  // Attaches just where the last motion approved the same atom through attachable; an older mark
  // on another atom does not match.
  if (r.s.connect_atom == r.picked && r.picked >= 0) add_fragment(r, 32);
  r.s.connect_atom = -1;
}

// 38: the reorient origin.
void release_reorient_origin(Release& r) {
  if (!(r.click && r.cat >= 2)) return;
  // The atom stays the origin for later reorient drags, and auto selection gathers what turns with
  // it.
  r.s.orient_atom = r.picked;
  if (bdisp(r.b).auto_selection) auto_select(r.m, r.s, r.picked, std::cerr);
}

// 39: a new valence on the picked atom.
void release_add_valence(Release& r) {
  if (!(r.click && r.cat >= 2)) return;
  EditEnv env = edit_env(r.b);
  // Recorded under undo code 19, not this step's action 39, and just when a valence was really
  // added.
  if (add_valence(r.m, r.s, env, r.picked) >= 0) builder_record_undo(r.b, 19);
}

// 40: the first fuse bond.
void release_first_fuse_bond(Release& r) {
  BuildState& s = r.s;
  // A usable bond goes into record 0; a release off any bond clears both choices.
  if (r.cat == 1) fusable(r.m, s, r.bond(), 0);
  else s.fuse_records[0][kFuseBond] = s.fuse_records[1][kFuseBond] = -1;
  s.fuse_records[2][kFuseBond] = -1;
}

// 42: the end of a rotation about the fused bond.
void release_fused_rotation(Release& r) {
  BuildState& s = r.s;
  // The press stored its point in selbox, so equality means the pointer did not move. That ends
  // the current fuse choice and, on a bond, starts a new one; a real drag keeps the choice for
  // more turning.
  if (r.e->x == s.selbox[0] && r.e->y == s.selbox[1]) {
    s.fuse_records[0][kFuseBond] = s.fuse_records[1][kFuseBond] = -1;
    clear_fuse_bonds(s);
    deselect_all(r.m, s);
    if (r.cat == 1) fusable(r.m, s, r.bond(), 0);
  }
  s.fuse_records[2][kFuseBond] = -1;
  std::fill_n(s.selbox, 4, -1);
}

// 16: a point of the drawing plane.
void release_plane_point(Release& r) {
  if (!r.click) return;
  BuildDisp& d = r.d;
  r.s.show_plane_points = 1;
  deselect_all(r.m, r.s);
  if (is_atom(r.m, r.picked)) {
    // The latest point goes first and the oldest of three drops out. The plane is switched on when
    // all three are set, so a fourth pick redefines it.
    std::copy_n(d.plane_points[1], 3, d.plane_points[2]);
    std::copy_n(d.plane_points[0], 3, d.plane_points[1]);
    std::copy_n(r.m.atom_coords[r.picked], 3, d.plane_points[0]);
    if (plane_points_set(d)) toggle_drawing_plane(r.b, 2);
  }
}

// 17: snap to the drawing plane.
void release_snap_to_plane(Release& r) {
  if (!r.click) return;
  BModel& m = r.m;
  BuildState& s = r.s;
  int* sa = r.d.snap_atoms;
  // The first atom of a new series starts from an empty selection; later ones add to it.
  if (sa[0] == -1 && sa[1] == -1 && sa[2] == -1) deselect_all(m, s);
  if (is_atom(m, r.picked) && plane_points_set(r.d)) {
    // The filled slots tell which point this is: after atoms 5 and 9 they are 9, 5, -1, so the
    // second-point step runs. Further picks push out the oldest and repeat the third-point step.
    sa[2] = sa[1];
    sa[1] = sa[0];
    sa[0] = r.picked;
    t_select(m, r.picked);
    double n[3];
    plane_normal(r.d, n);
    if (sa[1] == -1) snap_to_plane_first_point(m, s, n);
    else if (sa[2] == -1) snap_to_plane_second_point(m, s, n);
    else snap_to_plane_third_point(m, s, n);
    builder_record_undo(r.b, 17);
  } else if (r.e->x == s.selbox[0] && r.e->y == s.selbox[1]) {
    // A click that hits no atom, or comes before the plane is defined, ends the series; a drag
    // does not.
    std::fill_n(sa, 3, -1);
  }
  std::fill_n(s.selbox, 4, -1);
}

// 52: the first chirality bond.
void release_first_chirality_bond(Release& r) {
  // A bond that chiral_bond rejects, or no bond at all, clears the first choice.
  r.s.chiral_bonds[0] = r.cat == 1 && chiral_bond(r.m, r.bond()) ? r.bond() : -1;
}

// 53: the second chirality bond; the two branches swapped.
void release_change_chirality(Release& r) {
  int shared = -1;
  const int bond = chiral_partner(r.m, r.s, r.picked, shared);
  r.s.chiral_bonds[1] = -1;
  // Same test as the hover preview. Bond 1 is cleared beforehand, so a refused click leaves no old
  // second bond behind.
  if (bond < 0 || get_bond_count(r.m, shared) <= 3) return;
  r.s.chiral_bonds[1] = bond;
  EditEnv env = edit_env(r.b);
  change_chirality(r.m, r.s, env, r.s.chiral_bonds[0], bond);
  deselect_all(r.m, r.s);
  builder_record_undo(r.b, 53);
}

// 14: centre on an atom.
void release_center_on_atom(Release& r) {
  if (!r.click) return;
  if (r.cat >= 2) {
    // Goes into the first selection slot before the centring call; a click off the atoms clears
    // that slot instead.
    r.m.sel_atoms[0] = r.picked;
    center_model(r.m, r.s, 2, kCenterGeometry, r.d.plane_corners);
    builder_record_undo(r.b, 14);
  } else {
    r.m.sel_atoms[0] = -1;
  }
}

// 21: set or cycle a bond order.
void release_bond_order(Release& r) {
  if (!r.click) return;
  BModel& m = r.m;
  int bond = -1;
  // A dummy atom with a single bond counts as that bond, so clicking the end of a free valence
  // sets its order too.
  if (r.cat == 1) bond = r.bond();
  else if (r.cat >= 2 && is_dummy(m, r.picked) && get_bond_count(m, r.picked) == 1)
    bond = get_bond_number(m, r.picked, get_bond_pair(m, r.picked));
  if (bond >= 0) {
    set_bond_order(m, r.s, bond, r.s.bond_order_choice);
    builder_record_undo(r.b, 21);
  }
  set_pointer(r.area, -34);
}

// 24: segment select.
void release_segment_select(Release& r) {
  // Atoms are toggled even after a small movement. Clearing the selection is stricter: the release
  // must be at exactly the press position, so turning the view does not lose it.
  if (r.cat >= 2) t_select(r.m, r.picked);
  else if (r.e->x == g.press[0] && r.e->y == g.press[1]) deselect_all(r.m, r.s);
}

// 25: move an atom to typed coordinates.
void release_move_to_coordinates(Release& r) {
  if (!(r.click && r.cat >= 2)) return;
  BModel& m = r.m;
  BuildState& s = r.s;
  // The picked atom is the reference point and auto selection gathers the atoms that move along
  // with it.
  s.orient_atom = r.picked;
  if (r.d.auto_selection) auto_select(m, s, r.picked, std::cerr);
  double p[3] = {0.0, 0.0, 0.0};
  // Just an answer of 1 moves the atoms and records undo; the clean-up below runs after a cancel
  // as well.
  if (coordinates_dialog(GTK_WINDOW(r.b.window), p) == 1) {
    move_selection_to(m, s, s.orient_atom, p);
    builder_record_undo(r.b, 25);
  }
  s.orient_atom = -1;
  deselect_all(m, s);
  get_bounding_box(m);
}

// 51: the rotation bond.
void release_rotation_bond(Release& r) {
  BModel& m = r.m;
  BuildState& s = r.s;
  // Comes before the click test so that the angle window and the info text are brought up to date
  // after drags too.
  rot_angle_win_update(r.b);
  refresh_info(r.b);
  if (!r.click || r.cat != 1) return;
  const int bond = r.bond();
  select_rotation_bond(m, s, bond, 1, s.rotate_section);
  select_rotate_about_bond_info_bonds(m, s, bond);
  select_info_bonds(m, s, s.rotation_bond);
  model_bonds_sel_2_atom_sel(m, m.sel_bonds[0], m.sel_bonds[1], m.sel_bonds[2]);
  const int* ia = m.sel_atoms;
  // Near the end of a chain one of the four atoms may not exist; the torsion saved earlier is then
  // kept.
  if (is_atom(m, ia[0]) && is_atom(m, ia[1]) && is_atom(m, ia[2]) && is_atom(m, ia[3]))
    s.saved_torsion = get_torsion(m.atom_coords[ia[0]], m.atom_coords[ia[1]],
                                  m.atom_coords[ia[2]], m.atom_coords[ia[3]]);
}

// The release step of the action; an action without one resets the pointer.
void release_step(Release& r) {
  // Maps action numbers to steps. Cases that share a function let it tell them apart by r.action.
  switch (r.action) {
    case 1: release_zoom_box(r); break;
    case 2: release_info_pick(r); break;
    case 27: release_constraint_pick(r); break;
    case 4: release_move(r); break;
    case 5: release_box_select(r); break;
    case 6: release_hide_nonessential(r); break;
    case 7:
    case 10: release_bond_drag(r); break;
    case 8:
    case 9: release_angle_drag(r); break;
    case 43: release_length_bond(r); break;
    case 45:
    case 47: release_first_bond(r); break;
    case 46: release_second_angle_bond(r); break;
    case 48: release_second_torsion_bond(r); break;
    case 49: release_third_torsion_bond(r); break;
    case 3: release_insert(r); break;
    case 11: release_break_bond(r); break;
    case 13: release_fuse_bonds(r); break;
    case 18: release_replace(r); break;
    case 20: release_delete_valence(r); break;
    case 31: release_connect(r); break;
    case 32: release_attach(r); break;
    case 38: release_reorient_origin(r); break;
    case 39: release_add_valence(r); break;
    case 40: release_first_fuse_bond(r); break;
    case 42: release_fused_rotation(r); break;
    case 16: release_plane_point(r); break;
    case 17: release_snap_to_plane(r); break;
    case 52: release_first_chirality_bond(r); break;
    case 53: release_change_chirality(r); break;
    case 14: release_center_on_atom(r); break;
    case 21: release_bond_order(r); break;
    case 24: release_segment_select(r); break;
    case 25: release_move_to_coordinates(r); break;
    case 51: release_rotation_bond(r); break;
    default: set_pointer_for(r.b, r.area, 0); break;
  }
}

// The tail of every release: the angle preset and plane shift windows.
void release_tail(BuilderWindow& b) {
  BuildState& s = b.state;
  // The anchor lasts for one press and release; keeping it would let a later release connect from
  // an old atom.
  s.anchor_atom = -1;
  // The preset window opens once there is a rotation bond or a complete angle and closes when no
  // angle has been begun. With just the first angle bond chosen it stays as it is.
  if (s.rotation_bond != -1 || s.angle_bonds[1] != -1) show_angle_preset_window(b, 1);
  else if (s.angle_bonds[0] == -1) show_angle_preset_window(b, 0);
  // In mode 10 a rotation bond without a third info bond has no torsion to preset, so the window
  // is closed again.
  if (s.rotation_bond != -1 && s.build_mode == 10 && s.rotate_info_bonds[2] == -1)
    show_angle_preset_window(b, 0);
  show_plane_shift_window(b, s.draw_plane);
  builder_redraw(b);
}

}  // namespace

// Completes a gesture. Everything a step reads is gathered first, then the one step for the action
// runs, then the common tail updates the windows and redraws.
gboolean build_glarea_button_release(GtkWidget* area, GdkEventButton* e, gpointer) {
  BuilderWindow* bp = active_window();
  if (!bp) return TRUE;
  BuilderWindow& b = *bp;
  Release r(b, area, e);
  BuildState& s = r.s;
  const PointerEvent ev = pointer_event(reinterpret_cast<GdkEvent*>(e));
  // Stored before the action is worked out; the first motion of a free spin measures its flick
  // from this point.
  s.release_pix[0] = ev.x;
  s.release_pix[1] = ev.y;
  // Just button 1 sets the time stamp, so releasing another button does not touch the flick's
  // timing.
  if (ev.button == 1) {
    timeval t{};
    gettimeofday(&t, nullptr);
    s.release_sec = long(t.tv_sec);
    s.release_usec = long(t.tv_usec);
  }
  // Done before the redraw in release_tail, so that the final picture has the normal sphere
  // quality again.
  rotation_quality_off(b);
  world_point(b, area, e->x, e->y, r.world);
  r.picked = pick(b, area, e->x, e->y);
  r.click = is_click(g.press[0], g.press[1], e->x, e->y);
  set_pointer_for(b, area, 1);
  r.action = current_action(ev, r.m, s, r.picked);
  r.cat = selection_is(r.m, s, r.picked);
  // Must be set before the step runs: box_select scales the band with it.
  r.a = area_of(area);
  release_step(r);
  release_tail(b);
  return TRUE;
}

// The user data tells the two crossing signals apart: 1 is leaving, which gives the arrow, and 0
// is entering, which gives the tool's shape.
gboolean build_glarea_traffic(GtkWidget* area, GdkEventCrossing*, gpointer leave) {
  if (GPOINTER_TO_INT(leave)) {
    set_pointer(area, -10);
  } else if (BuilderWindow* b = builder_window(); b && b->model) {
    set_pointer_for(*b, area, 0);
  }
  return TRUE;
}

void connect_glarea_steps(GtkWidget* area) {
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                  GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                  GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(area, "button-press-event", G_CALLBACK(build_glarea_button_press), nullptr);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(build_glarea_motion_notify), nullptr);
  g_signal_connect(area, "button-release-event", G_CALLBACK(build_glarea_button_release), nullptr);
  g_signal_connect(area, "enter-notify-event", G_CALLBACK(build_glarea_traffic), GINT_TO_POINTER(0));
  g_signal_connect(area, "leave-notify-event", G_CALLBACK(build_glarea_traffic), GINT_TO_POINTER(1));
  // the spin ends with its drawing area
  g_signal_connect(area, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     // The timer belongs to the main loop, not to the widget, and would otherwise
                     // keep firing after the area is gone.
                     if (g.spin_tag) g_source_remove(g.spin_tag);
                     g.spin_tag = 0;
                     g.saved_sphere = -1;
                   }),
                   nullptr);
}

}  // namespace orvane

namespace orvane {

// The inverse of world_point: takes model coordinates in bohr to logical window pixels. A point
// outside the visible area still gives true, with x or y beyond the window.
bool window_point(const BuilderWindow& b, const double* p, int& x, int& y) {
  if (!b.glarea) return false;
  const Area a = area_of(b.glarea);
  double mv[16], proj[16];
  builder_modelview(b.view, mv);
  builder_projection(b.view, double(a.w) / double(a.h), proj, builder_far_plane(b.view, *b.model));
  double eye[4] = {0, 0, 0, 0}, clip[4] = {0, 0, 0, 0};
  for (int r = 0; r < 4; ++r)
    eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
  for (int r = 0; r < 4; ++r)
    clip[r] = proj[r] * eye[0] + proj[4 + r] * eye[1] + proj[8 + r] * eye[2] + proj[12 + r] * eye[3];
  // A point at or behind the eye has no place on the screen, and dividing by its w would mirror
  // it.
  if (clip[3] <= 0.0) return false;
  const double nx = clip[0] / clip[3], ny = clip[1] / clip[3];
  // Maps -1..1 to pixels and flips y. With a drawing of 800 by 600 at scale 2, (0, 0.5) gives x
  // 200 and y 0.25 * 600 / 2 = 75.
  x = int(std::lround((nx + 1.0) * 0.5 * a.w / a.scale));
  y = int(std::lround((1.0 - (ny + 1.0) * 0.5) * a.h / a.scale));
  return true;
}

namespace {

// The point of "atom <n>" or "bond <n>" (1-based; a bond's middle).
bool item_point(const BuilderWindow& b, const std::string& kind, int n, int& x, int& y) {
  const BModel& m = *b.model;
  // The number is checked before it is used as an index; an unknown kind gives false like an
  // unknown number.
  if (kind == "atom" && n >= 1 && n <= m.n_atoms) return window_point(b, m.atom_coords[n - 1], x, y);
  if (kind != "bond" || n < 1 || n > m.n_bonds) return false;
  const double* p = m.atom_coords[m.bonds[n - 1][0]];
  const double* q = m.atom_coords[m.bonds[n - 1][1]];
  const double mid[3] = {0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1]), 0.5 * (p[2] + q[2])};
  return window_point(b, mid, x, y);
}

guint button_mask(int button) {
  // Any button other than 2 and 3 is treated as button 1.
  return button == 2 ? GDK_BUTTON2_MASK : button == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON1_MASK;
}

// Hover at the start, press, four motions, release at the end.
void gesture(GtkWidget* area, int x1, int y1, int x2, int y2, int button) {
  const guint mask = button_mask(button);
  // The hover sets the last motion position, so the first drag step is measured from the start
  // point and not from an earlier gesture.
  send_pointer_event(area, GDK_MOTION_NOTIFY, x1, y1, 0, 0);
  send_pointer_event(area, GDK_BUTTON_PRESS, x1, y1, button, 0);
  // Equal start and end points send no motion, which the handlers see as a plain click. From x 10
  // to 20 the motions go to 12, 15, 17 and 20.
  if (x1 != x2 || y1 != y2)
    for (int k = 1; k <= 4; ++k)
      send_pointer_event(area, GDK_MOTION_NOTIFY, x1 + (x2 - x1) * k / 4, y1 + (y2 - y1) * k / 4,
                         0, mask);
  // GDK reports the button state from before the event, so a release still carries the button's
  // mask while the press carries none.
  send_pointer_event(area, GDK_BUTTON_RELEASE, x2, y2, button, mask);
}

}  // namespace

// Returns 1 when the operation belongs to the builder, even if it failed, in which case `why`
// tells the reason; -1 means no builder model or an operation it does not know. `why` has to be
// empty on entry, because the pick steps test it.
int builder_script_step(const std::string& op, const std::string& rest, std::string& why) {
  BuilderWindow* bp = builder_window();
  if (!bp || !bp->model) return -1;
  BuilderWindow& b = *bp;
  if (op == "tool") {  // tool <tooltip>: a toolbar button
    GtkWidget* w = builder_button(b, rest);
    if (!w) why = "no tool " + rest;
    else if (!gtk_widget_is_sensitive(w)) why = "tool " + rest + " is insensitive";
    else if (GTK_IS_TOGGLE_TOOL_BUTTON(w))
      gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(w), TRUE);
    else
      g_signal_emit_by_name(w, "clicked");
    return 1;
  }
  if (op == "pick" || op == "pickdrag") {
    // pick atom|bond <n> [button]; pickdrag atom|bond <n> <dx> <dy> [button]
    // or pickdrag atom|bond <n> to atom|bond <m> [button]
    std::istringstream in(rest);
    std::string kind, word, kind2;
    int n = 0, n2 = 0, dx = 0, dy = 0, button = 1;
    in >> kind >> n;
    // A drag distance starts with a digit or a sign, so a t announces the "to" form without
    // consuming anything.
    const bool to = op == "pickdrag" && (in >> std::ws).peek() == 't';
    if (to) in >> word >> kind2 >> n2;
    else if (op == "pickdrag") in >> dx >> dy;
    in >> button;
    // The target is located before the gesture starts, so a pick that moves atoms does not shift
    // its own end point.
    int x = 0, y = 0, x2 = 0, y2 = 0;
    if (!item_point(b, kind, n, x, y)) why = "no " + kind + " " + std::to_string(n);
    else if (to && !item_point(b, kind2, n2, x2, y2)) why = "no " + kind2 + " " + std::to_string(n2);
    if (!why.empty()) return 1;
    if (!to) {
      x2 = x + dx;
      y2 = y + dy;
    }
    // When the button number is left out, the extraction fails and button keeps its initial 1.
    gesture(b.glarea, x, y, x2, y2, button);
    return 1;
  }
  if (op == "view") {  // view <file>: the eye distance, the orientation, the Undo tooltip
    std::ofstream out(rest);
    char text[160];
    std::snprintf(text, sizeof text, "zoom %.6g\nquat %.6g %.6g %.6g %.6g\n", b.view.zoom,
                  b.view.quat[0], b.view.quat[1], b.view.quat[2], b.view.quat[3]);
    out << text;
    GtkWidget* undo = builder_button(b, "Undo");
    gchar* tip = undo ? gtk_widget_get_tooltip_text(undo) : nullptr;
    out << "undo " << (tip ? tip : "") << "\n";
    // GTK returns the tooltip as a new string that the caller frees; g_free accepts the null of a
    // missing tooltip.
    g_free(tip);
    if (!out) why = "cannot write " + rest;
    return 1;
  }
  if (op == "element") {  // element <symbol> [configuration]: the Building Blocks choice
    std::istringstream in(rest);
    std::string symbol;
    int config = -1;
    in >> symbol >> config;
    const int e = get_atom_type_num(symbol);
    // Rejects unknown symbols and numbers above 108 before the window is changed.
    if (e < 0 || e > 108) {
      why = "no element " + symbol;
      return 1;
    }
    cur_element_changed(b, e);
    // Without a configuration in the script the value stays -1 and the element's own choice is
    // left alone.
    if (config >= 0 && !hybrid_button_clicked(b, config)) why = "no configuration " + rest;
    return 1;
  }
  return -1;
}

}  // namespace orvane
