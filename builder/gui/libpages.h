// The segment notebook's "Building Blocks" page (a periodic table and the
// bond-configuration buttons) and "Fragments" page (one list per library
// folder and "USER LIB." with its "  Remove  " button).
#pragma once
#include <gtk/gtk.h>

#include <string>

namespace orvane {

struct BuilderWindow;

GtkWidget* create_custom_blocks_frame(BuilderWindow& b);
// The element e (0-based, hydrogen 0) becomes the current element: its
// default types, the label, the buttons available for it and the chosen
// configuration loaded as the segment.
void cur_element_changed(BuilderWindow& b, int e);
// Loads configuration i of the current element as the segment; false when
// nothing could be loaded (the segment is then empty).
bool hybrid_button_clicked(BuilderWindow& b, int i);
// The force field or the building mode changed: the element buttons'
// sensitivity, the frame's label and the current element's block.
void blocks_force_field_changed(BuilderWindow& b);

GtkWidget* create_fragment_frame_new(BuilderWindow& b);
// Shows fragment tab n: its list refilled from disk, the remembered row
// selected again (which loads it).
void frag_notebook_page_changed(BuilderWindow& b, int n);
// The remembered row of the shown fragment tab, loaded again.
void fragment_page_reselect(BuilderWindow& b);
// Loads row r of fragment tab n as the segment; false when it gave nothing.
bool frag_selection(BuilderWindow& b, int n, int r);
// Removes the user library's row r after the question; true when removed.
bool confirm_user_frag_remove(BuilderWindow& b, int r);
// Refills the "USER LIB." list from disk (after a fragment was saved).
void refresh_user_library(BuilderWindow& b);

}  // namespace orvane
