/*
 * Two pages of the builder window choose what goes into the segment: building blocks by element
 * and configuration, and library fragments by tab and row. Their widgets and lists are kept in
 * g_pages, whose vectors run in parallel and are indexed by template or by tab. An element press
 * goes through cur_element_changed, which picks a configuration and sets its toggle, and so
 * reaches hybrid_button_clicked and load_segment. A fragment row reaches load_segment through
 * row_selected and frag_selection. Each page must be created before the functions that refresh it
 * have anything to work on.
 */
#include "builder/gui/libpages.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "builder/core/fflist.h"
#include "builder/core/library.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/segment.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/readers.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

// Element names by atomic number - 1, hydrogen to lawrencium.
const char* const kNames[103] = {
    "Hydrogen", "Helium", "Lithium", "Beryllium", "Boron", "Carbon", "Nitrogen", "Oxygen",
    "Fluorine", "Neon", "Sodium", "Magnesium", "Aluminium", "Silicon", "Phosphorus", "Sulphur",
    "Chlorine", "Argon", "Potassium", "Calcium", "Scandium", "Titanium", "Vanadium", "Chromium",
    "Manganese", "Iron", "Cobalt", "Nickel", "Copper", "Zinc", "Gallium", "Germanium", "Arsenic",
    "Selenium", "Bromine", "Krypton", "Rubidium", "Strontium", "Yttrium", "Zirconium", "Niobium",
    "Molybdenum", "Technetium", "Ruthenium", "Rhodium", "Palladium", "Silver", "Cadmium",
    "Indium", "Tin", "Antimony", "Tellurium", "Iodine", "Xenon", "Caesium", "Barium",
    "Lanthanum", "Cerium", "Praseodymium", "Neodymium", "Promethium", "Samarium", "Europium",
    "Gadolinium", "Terbium", "Dysprosium", "Holmium", "Erbium", "Thulium", "Ytterbium",
    "Lutetium", "Hafnium", "Tantalum", "Tungsten", "Rhenium", "Osmium", "Iridium", "Platinum",
    "Gold", "Mercury", "Thallium", "Lead", "Bismuth", "Polonium", "Astatine", "Radon",
    "Francium", "Radium", "Actinium", "Thorium", "Protactinium", "Uranium", "Neptunium",
    "Plutonium", "Americium", "Curium", "Berkelium", "Californium", "Einsteinium", "Fermium",
    "Mendelevium", "Nobelium", "Lawrencium"};

// The elements a restricted Sybyl 5.2 build may choose (atomic numbers).
constexpr int kSybylElements[] = {1, 3, 6, 7, 8, 9, 11, 13, 16, 17, 19, 20, 35, 53};

// Grid place (column = group, row = period; the f-block in rows 9 and 10).
void grid_place(int z, int& col, int& row) {
  // The first atomic number of each period; the final 119 ends the search for anything up to 118.
  static const int starts[8] = {1, 3, 11, 19, 37, 55, 87, 119};
  row = 1;
  while (z >= starts[row]) ++row;
  // k counts from 0 within the period. Iron, 26, falls in row 4 with k = 7 and so column 8.
  // Aluminium, 13, has k = 2 in row 3 and jumps over the gap to column 13.
  const int k = z - starts[row - 1];
  if (row == 1) col = z == 1 ? 1 : 18;
  else if (row <= 3) col = k < 2 ? k + 1 : k + 11;
  else if (row <= 5) col = k + 1;
  else if (k < 3) col = k + 1;
  else if (k < 17) {  // cerium to lutetium, thorium to lawrencium
    // Cerium, 58, has k = 3 in row 6, which gives column 4 in row 9; lawrencium, 103, has k = 16
    // in row 7, which gives column 17 in row 10.
    col = k + 1;
    row += 3;
  } else {
    // The rest of the long periods closes up behind the f-block: hafnium, 72, has k = 17 and lands
    // in column 4, radon, 86, has k = 31 and lands in column 18.
    col = k - 13;
  }
}

struct Pages {
  // Building Blocks
  std::vector<TemplateEntry> templates;
  std::vector<GtkWidget*> config_buttons;  // one per template, at most 32
  // The "clicked" handler of the button at the same index, kept so that it can be blocked while
  // the code sets the toggle itself.
  std::vector<gulong> handlers;
  GtkWidget* elem_buttons[103] = {};
  GtkWidget* cur_elem_label = nullptr;
  GtkWidget* bond_conf_frame = nullptr;
  // Fragments
  GtkWidget* frag_notebook = nullptr;
  std::vector<std::string> tabs;
  std::vector<GtkWidget*> lists;     // GtkTreeView per tab
  std::vector<int> current_row;      // -1: none loaded yet
  bool filling = false;              // lists being refilled: selections ignored
};
// There is one set of pages for the program. Addresses of its vectors are also stored as object
// data on the window, which works because this object is never moved.
Pages g_pages;

// The builder must have a model when this is called, as the pointer is not tested.
bool ff_uff(const BuilderWindow& b) { return b.model->ff_kind != 0; }
// Buttons without inner margin, so that 23 x 25 and 32 x 32 hold.
void tight(GtkWidget* w) {
  // Made on first use and shared by all the buttons that ask for it.
  static GtkCssProvider* css = [] {
    GtkCssProvider* c = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        c, "button { padding: 0; margin: 0; min-width: 0; min-height: 0; }", -1, nullptr);
    return c;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* picture(const std::string& file) { return gtk_image_new_from_file(file.c_str()); }

// Picture, relief and sensitivity change together, so a configuration without a block looks flat
// and cannot be clicked. Setting the toggle from code still works on such a button.
void set_button_look(std::size_t i, bool on) {
  GtkWidget* w = g_pages.config_buttons[i];
  gtk_button_set_image(GTK_BUTTON(w), picture(on ? g_pages.templates[i].on : g_pages.templates[i].off));
  gtk_button_set_relief(GTK_BUTTON(w), on ? GTK_RELIEF_NORMAL : GTK_RELIEF_NONE);
  gtk_widget_set_sensitive(w, on);
}

void config_clicked(GtkToggleButton* button, gpointer index) {
  // Clicking an active toggle turns it off and arrives here too; only turning one on loads a
  // configuration.
  if (!gtk_toggle_button_get_active(button)) return;
  if (BuilderWindow* b = builder_window()) hybrid_button_clicked(*b, GPOINTER_TO_INT(index));
}

void element_pressed(GtkButton*, gpointer e) {
  if (BuilderWindow* b = builder_window()) cur_element_changed(*b, GPOINTER_TO_INT(e));
}

// The fragment tab's list: its rows' texts.
GtkListStore* store_of(int n) {
  return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(g_pages.lists[std::size_t(n)])));
}

std::string row_text(int n, int r) {
  GtkTreeIter it;
  // A row that does not exist gives an empty text, which callers use as their test for a missing
  // row. The tab index is not checked here, so it must be valid.
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_of(n)), &it, nullptr, r)) return {};
  gchar* s = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(store_of(n)), &it, 0, &s, -1);
  std::string t = s ? s : "";
  g_free(s);
  return t;
}

void select_row(int n, int r) {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g_pages.lists[std::size_t(n)]));
  GtkTreeIter it;
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_of(n)), &it, nullptr, r))
    gtk_tree_selection_select_iter(sel, &it);
}

void row_selected(GtkTreeSelection* sel, gpointer tab) {
  if (g_pages.filling) return;
  GtkTreeModel* model = nullptr;
  GtkTreeIter it;
  if (!gtk_tree_selection_get_selected(sel, &model, &it)) return;
  // The list has no nested rows, so the first index of the path is the row number.
  GtkTreePath* path = gtk_tree_model_get_path(model, &it);
  const int r = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  if (BuilderWindow* b = builder_window()) frag_selection(*b, GPOINTER_TO_INT(tab), r);
}

// The names are read from the folder anew each time, so files added or removed since the last
// visit show up. The selection is lost with the old rows, and callers that want one must set it
// again.
void fill_list(BuilderWindow& b, int n) {
  GtkListStore* store = store_of(n);
  g_pages.filling = true;
  gtk_list_store_clear(store);
  for (const std::string& name : fragment_names(fragment_tab_dir(conf(), g_pages.tabs[std::size_t(n)]))) {
    GtkTreeIter it;
    gtk_list_store_append(store, &it);
    gtk_list_store_set(store, &it, 0, name.c_str(), -1);
  }
  g_pages.filling = false;
  (void)b;
}

// A fragment tab shown while the Fragments page is (not when the notebook
// first shows its tab behind another page).
void frag_tab_switched(GtkNotebook*, GtkWidget*, guint n, gpointer) {
  BuilderWindow* b = builder_window();
  if (!b || !b->window) return;
  auto* seg = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b->window), "notebook"));
  if (seg && gtk_notebook_get_current_page(GTK_NOTEBOOK(seg)) == 1)
    frag_notebook_page_changed(*b, int(n));
}

void remove_clicked(GtkButton*, gpointer) {
  BuilderWindow* b = builder_window();
  if (!b || g_pages.lists.empty()) return;
  // The last tab is taken to be the user library, here and in the functions that refresh it or
  // remove from it.
  confirm_user_frag_remove(*b, g_pages.current_row.back());
}

}  // namespace

GtkWidget* create_custom_blocks_frame(BuilderWindow& b) {
  Pages& p = g_pages;
  // The page may be built again, and the old entries would point at widgets of the earlier one.
  p.config_buttons.clear();
  p.handlers.clear();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_set_border_width(GTK_CONTAINER(box), 2);
  p.bond_conf_frame = gtk_frame_new(nullptr);
  gtk_frame_set_label_align(GTK_FRAME(p.bond_conf_frame), 0.9f, 0.5f);
  gtk_frame_set_shadow_type(GTK_FRAME(p.bond_conf_frame), GTK_SHADOW_NONE);
  gtk_container_set_border_width(GTK_CONTAINER(p.bond_conf_frame), 2);
  g_object_set_data(G_OBJECT(b.window), "bond_conf_frame", p.bond_conf_frame);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
  GtkWidget* table = gtk_grid_new();
  p.templates = template_entries(conf().custom_blocks_path);
  for (std::size_t i = 0; i < p.templates.size(); ++i) {
    GtkWidget* t = gtk_toggle_button_new();
    gtk_widget_set_size_request(t, 32, 32);
    tight(t);
    gtk_button_set_image(GTK_BUTTON(t), picture(p.templates[i].on));
    if (!p.templates[i].tooltip.empty())
      gtk_widget_set_tooltip_text(t, p.templates[i].tooltip.c_str());
    // The button owns this copy of the file name and frees it when it is destroyed.
    g_object_set_data_full(G_OBJECT(t), "block", g_strdup(p.templates[i].file.c_str()), g_free);
    // The index travels in the pointer, so buttons, handlers and templates must keep the same
    // order.
    p.handlers.push_back(
        g_signal_connect(t, "clicked", G_CALLBACK(config_clicked), GINT_TO_POINTER(int(i))));
    // Eleven buttons to a row: template 13 goes to column 2 of row 1, both counted from 0.
    gtk_grid_attach(GTK_GRID(table), t, int(i % 11), int(i / 11), 1, 1);
    p.config_buttons.push_back(t);
  }
  g_object_set_data(G_OBJECT(b.window), "h_button", &p.config_buttons);
  gtk_container_add(GTK_CONTAINER(scroll), table);
  gtk_container_add(GTK_CONTAINER(p.bond_conf_frame), scroll);
  gtk_box_pack_start(GTK_BOX(box), p.bond_conf_frame, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), gtk_label_new(""), FALSE, FALSE, 0);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_homogeneous(GTK_GRID(grid), TRUE);
  gtk_grid_set_column_homogeneous(GTK_GRID(grid), TRUE);
  p.cur_elem_label = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(p.cur_elem_label), "<span size=\"xx-large\">C</span>");
  // The big symbol covers columns 5 to 7 of the top three rows, which the short periods leave
  // empty between groups 2 and 13.
  gtk_grid_attach(GTK_GRID(grid), p.cur_elem_label, 5, 0, 3, 3);
  g_object_set_data(G_OBJECT(b.window), "cur_elem_label", p.cur_elem_label);
  for (int e = 0; e < 103; ++e) {
    int col = 0, row = 0;
    // e counts from 0 and grid_place wants the atomic number, so carbon is 5 here and 6 there. The
    // place comes back counted from 1 and is lowered again for the grid.
    grid_place(e + 1, col, row);
    GtkWidget* button = gtk_button_new_with_label("");
    gtk_widget_set_size_request(button, 23, 25);
    tight(button);
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    char markup[64];
    std::snprintf(markup, sizeof markup, "<span size=\"small\">%-s</span>", element_symbol(e).c_str());
    gtk_label_set_markup(GTK_LABEL(label), markup);
    char tip[96];
    std::snprintf(tip, sizeof tip, "%s  n:%d w:%.3f", kNames[e], e + 1, double(config_weight(e)));
    gtk_widget_set_tooltip_text(button, tip);
    g_signal_connect(button, "pressed", G_CALLBACK(element_pressed), GINT_TO_POINTER(e));
    gtk_grid_attach(GTK_GRID(grid), button, col - 1, row - 1, 1, 1);
    p.elem_buttons[e] = button;
  }
  gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
  // Comes after all buttons exist, since it sets their sensitivity and the frame's label and may
  // select the current element.
  blocks_force_field_changed(b);
  return box;
}

void blocks_force_field_changed(BuilderWindow& b) {
  Pages& p = g_pages;
  // Every element is open with the other force field or in unrestricted mode. Otherwise all are
  // switched off first and the listed ones switched on again.
  const bool all = ff_uff(b) || b.state.unrestricted;
  for (int e = 0; e < 103; ++e)
    if (p.elem_buttons[e]) gtk_widget_set_sensitive(p.elem_buttons[e], all);
  if (!all)
    for (int z : kSybylElements)
      if (p.elem_buttons[z - 1]) gtk_widget_set_sensitive(p.elem_buttons[z - 1], TRUE);
  if (p.bond_conf_frame) {
    const std::string label = bond_conf_frame_label(ff_uff(b), b.state.unrestricted != 0);
    gtk_frame_set_label(GTK_FRAME(p.bond_conf_frame), label.c_str());
  }
  // The configurations on offer depend on the force field and the mode, so the current element is
  // chosen afresh, which also reloads the segment. A value of -1 means no element is chosen yet.
  if (bdisp(b).new_element != -1) cur_element_changed(b, bdisp(b).new_element);
}

void cur_element_changed(BuilderWindow& b, int e) {
  Pages& p = g_pages;
  BuildDisp& d = bdisp(b);
  // An element outside the table changes nothing, not even the stored one.
  if (e < 0 || e >= config_num) return;
  d.new_element = e;
  const DefaultTypes t = default_types(e);
  d.new_sybyl_type = t.sybyl;
  d.new_uff_type = t.uff;
  if (p.cur_elem_label) {
    const std::string sym = block_symbol(e);
    // A symbol with an underscore in second place is cut to its first letter, so "C_" is shown as
    // "C"; others are shown whole.
    const std::string shown = sym[1] == '_' ? sym.substr(0, 1) : sym;
    char markup[64];
    std::snprintf(markup, sizeof markup, "<span size=\"xx-large\">%s</span>", shown.c_str());
    gtk_label_set_markup(GTK_LABEL(p.cur_elem_label), markup);
  }
  const std::string basic = conf().basic_blocks_path;
  const bool uff = ff_uff(b);
  // A configuration counts as present when its block file for this element and force field can be
  // read. With no basic block folder set, none does. The last used index is passed in for the
  // choice to take into account.
  const ConfigChoice c = choose_configuration(e, b.state.unrestricted != 0, d.hybrid_index, [&](int i) {
    return !basic.empty() && readable(element_block_path(basic, uff, e, i)) != 0;
  });
  // Both limits are needed: there may be fewer buttons than configurations, and available has no
  // entries beyond kConfigButtons.
  for (std::size_t i = 0; i < p.config_buttons.size() && i < std::size_t(kConfigButtons); ++i)
    set_button_look(i, c.available[i]);
  if (std::size_t(c.chosen) < p.config_buttons.size()) {
    // off and on again, so that the configuration loads even when it was on
    GtkToggleButton* t = GTK_TOGGLE_BUTTON(p.config_buttons[std::size_t(c.chosen)]);
    // Turning it off is kept silent, while turning it on is meant to be heard: it emits "clicked",
    // and config_clicked then calls hybrid_button_clicked.
    g_signal_handler_block(t, p.handlers[std::size_t(c.chosen)]);
    gtk_toggle_button_set_active(t, FALSE);
    g_signal_handler_unblock(t, p.handlers[std::size_t(c.chosen)]);
    gtk_toggle_button_set_active(t, TRUE);
  } else {
    // No button stands for this configuration, so there is no signal to rely on and it is loaded
    // directly. A negative index would come here too, as the cast makes it very large.
    hybrid_button_clicked(b, c.chosen);
  }
}

bool hybrid_button_clicked(BuilderWindow& b, int i) {
  Pages& p = g_pages;
  BuildDisp& d = bdisp(b);
  // The toggles behave as a radio group, with just button i left on. Their handlers are blocked
  // because each change emits "clicked", which would call this function again from within.
  for (std::size_t k = 0; k < p.config_buttons.size(); ++k) {
    GtkToggleButton* t = GTK_TOGGLE_BUTTON(p.config_buttons[k]);
    g_signal_handler_block(t, p.handlers[k]);
    gtk_toggle_button_set_active(t, int(k) == i);
    g_signal_handler_unblock(t, p.handlers[k]);
  }
  d.hybrid_index = i;
  // The types are set here as well, as a click on a configuration does not pass through
  // cur_element_changed.
  const DefaultTypes t = default_types(d.new_element);
  d.new_sybyl_type = t.sybyl;
  d.new_uff_type = t.uff;
  SegmentView* s = segment_view(b);
  if (!s) return false;
  // An index beyond the templates gives an empty file name, not an access past the end.
  const std::string file =
      std::size_t(i) < p.templates.size() ? p.templates[std::size_t(i)].file : std::string();
  auto m = load_configuration(conf(), ff_uff(b), d.new_element, i, file, std::cerr);
  // Noted before the model is moved away. load_segment is called with null as well when nothing
  // could be read, and the caller learns of it from the return value.
  const bool loaded = m != nullptr;
  load_segment(*s, std::move(m), SegmentSource::block);
  return loaded;
}

GtkWidget* create_fragment_frame_new(BuilderWindow& b) {
  Pages& p = g_pages;
  p.lists.clear();
  p.current_row.clear();
  p.frag_notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(p.frag_notebook), TRUE);
  gtk_notebook_set_tab_pos(GTK_NOTEBOOK(p.frag_notebook), GTK_POS_RIGHT);
  p.tabs = fragment_tabs(fragment_folders(conf().fragmentlib_path));
  for (std::size_t n = 0; n < p.tabs.size(); ++n) {
    const std::string& tab = p.tabs[n];
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The tree view holds its own reference, so the store now lives exactly as long as the view
    // needs it.
    g_object_unref(store);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "",
                                                gtk_cell_renderer_text_new(), "text", 0, nullptr);
    g_object_set_data_full(G_OBJECT(list), "dir", g_strdup(tab.c_str()), g_free);
    // Copied from the window at this moment, so the segment's drawing area must be registered
    // there before this page is created.
    g_object_set_data(G_OBJECT(list), "seg_glarea", g_object_get_data(G_OBJECT(b.window), "seg_glarea"));
    // The tab's number goes with the signal, and lists and current_row are filled in the same
    // order below.
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), "changed",
                     G_CALLBACK(row_selected), GINT_TO_POINTER(int(n)));
    gtk_container_add(GTK_CONTAINER(scroll), list);
    if (tab == kUserLibTab) {
      GtkWidget* col = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
      gtk_box_pack_start(GTK_BOX(col), scroll, TRUE, TRUE, 0);
      GtkWidget* remove = gtk_button_new_with_label("  Remove  ");
      g_signal_connect(remove, "clicked", G_CALLBACK(remove_clicked), nullptr);
      gtk_box_pack_start(GTK_BOX(col), remove, FALSE, FALSE, 0);
      g_object_set_data(G_OBJECT(b.window), "user_frag_remove", remove);
      gtk_container_add(GTK_CONTAINER(frame), col);
    } else {
      gtk_container_add(GTK_CONTAINER(frame), scroll);
    }
    GtkWidget* label = gtk_label_new(nullptr);
    if (tab == "ORGANOMETALLICS" || tab == "TS") {
      gchar* m = g_markup_printf_escaped("<span foreground=\"blue\">%s</span>", tab.c_str());
      gtk_label_set_markup(GTK_LABEL(label), m);
      g_free(m);
    } else {
      gtk_label_set_text(GTK_LABEL(label), tab.c_str());
    }
    gtk_notebook_append_page(GTK_NOTEBOOK(p.frag_notebook), frame, label);
    p.lists.push_back(list);
    p.current_row.push_back(-1);
  }
  g_object_set_data(G_OBJECT(b.window), "frag_notebook", p.frag_notebook);
  g_object_set_data(G_OBJECT(b.window), "frag_list", &p.lists);
  // Connected after the pages are added, because adding the first page makes it current and would
  // otherwise call the handler during construction.
  g_signal_connect(p.frag_notebook, "switch-page", G_CALLBACK(frag_tab_switched), nullptr);
  return p.frag_notebook;
}

void frag_notebook_page_changed(BuilderWindow& b, int n) {
  Pages& p = g_pages;
  if (n < 0 || std::size_t(n) >= p.lists.size()) return;
  // Filled on each visit, not at creation, so a tab never shown costs no folder reading.
  fill_list(b, n);
  // A tab not used before starts with its first row. If the folder is empty, or has shrunk below
  // the remembered row, nothing is selected and the segment stays as it was.
  const int r = p.current_row[std::size_t(n)] < 0 ? 0 : p.current_row[std::size_t(n)];
  if (!row_text(n, r).empty()) {
    // a selection that stays the same row still loads it
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(p.lists[std::size_t(n)])));
    select_row(n, r);
  }
}

void fragment_page_reselect(BuilderWindow& b) {
  if (!g_pages.frag_notebook) return;
  // A notebook without pages gives -1, which the called function turns away.
  frag_notebook_page_changed(b, gtk_notebook_get_current_page(GTK_NOTEBOOK(g_pages.frag_notebook)));
}

bool frag_selection(BuilderWindow& b, int n, int r) {
  Pages& p = g_pages;
  SegmentView* s = segment_view(b);
  if (!s || n < 0 || std::size_t(n) >= p.lists.size()) return false;
  // The segment's present content is released before the file is read, so a failed read does not
  // leave the former fragment in place.
  release_segment(*s);
  const std::string name = row_text(n, r);
  std::unique_ptr<Model> m;
  if (!name.empty()) {
    const std::string path = fragment_tab_dir(conf(), p.tabs[std::size_t(n)]) + "/" + name + ".xlf";
    ReadFlags flags;
    std::ostringstream echo;
    m = get_input(path, flags, conf(), echo, std::cerr);
  }
  const bool loaded = m != nullptr;
  // Only a row that loaded is remembered, so coming back to the tab returns to the last fragment
  // that could be read.
  if (loaded) p.current_row[std::size_t(n)] = r;
  load_segment(*s, std::move(m), SegmentSource::other);
  return loaded;
}

void refresh_user_library(BuilderWindow& b) {
  // Only the names are refreshed. The refill keeps row_selected quiet and selects nothing, so the
  // segment keeps its molecule.
  if (!g_pages.lists.empty()) fill_list(b, int(g_pages.lists.size()) - 1);
}

bool confirm_user_frag_remove(BuilderWindow& b, int r) {
  Pages& p = g_pages;
  if (p.lists.empty()) return false;
  const int n = int(p.lists.size()) - 1;
  // With no row loaded the first one is proposed, and the question names the full path before
  // anything is deleted.
  const std::string name = row_text(n, r < 0 ? 0 : r);
  if (name.empty()) return false;
  const std::string path = conf().user_fragmentlib_path + "/" + name + ".xlf";
  if (question_dialog_2b(GTK_WINDOW(b.window),
                         "Are you sure you want to remove\n " + path +
                             " \n from your User Fragment Library?",
                         "Yes", GTK_RESPONSE_YES, "No", GTK_RESPONSE_NO) != GTK_RESPONSE_YES)
    return false;
  // user_frag_remove; a file without write permission counts as protected
  struct stat st {};
  // Deleting a file depends on its folder's permissions, not its own, so std::remove alone would
  // not respect a read-only file. Mode 0444 has none of the write bits and is refused; 0644 keeps
  // the owner's bit and passes. A file that cannot be examined is refused as well.
  const bool protect = ::stat(path.c_str(), &st) != 0 || (st.st_mode & 0222) == 0;
  if (protect || std::remove(path.c_str()) != 0) {
    quick_message("Error while attempting to remove fragment\n" + path +
                      "\nfrom User Fragment Libriary.\n",
                  "Remove Fragment", 3, GTK_WINDOW(b.window));
    return false;
  }
  fill_list(b, n);
  // The remembered row is dropped before the first row is selected, as that selection loads the
  // fragment and records row 0. If the list is now empty, -1 remains.
  p.current_row[std::size_t(n)] = -1;
  select_row(n, 0);
  quick_message("Fragment\n" + path + "\nremoved from User Fragment Library.\n", "Remove Fragment",
                1, GTK_WINDOW(b.window));
  return true;
}

}  // namespace orvane
