/*
 * Keeps tables of plain strings in which the tree view is the only handle callers hold. Each
 * operation fetches the list store back from the view, so the view's model must be the
 * GtkListStore itself, not a sorting or filtering wrapper. Rows are addressed by position.
 */
#include "viewer/gui/treeview.h"

namespace orvane {

namespace {

GtkListStore* store_of(GtkWidget* view) {
  return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(view)));
}

}  // namespace

GtkWidget* create_column_list(const std::vector<std::string>& titles, GtkSelectionMode mode) {
  const int n = int(titles.size());
  std::vector<GType> types(std::size_t(n), G_TYPE_STRING);
  // GTK refuses a store without columns, so titles needs at least one entry.
  GtkListStore* store = gtk_list_store_newv(n, types.data());
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // The view holds its own reference; dropping this one lets the store die with the view.
  g_object_unref(store);
  for (int c = 0; c < n; ++c)
    gtk_tree_view_append_column(
        GTK_TREE_VIEW(view),
        gtk_tree_view_column_new_with_attributes(titles[std::size_t(c)].c_str(),
                                                 gtk_cell_renderer_text_new(), "text", c, nullptr));
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), mode);
  return view;
}

void column_list_append(GtkWidget* view, const std::vector<std::string>& cells) {
  GtkListStore* store = store_of(view);
  const int n = gtk_tree_model_get_n_columns(GTK_TREE_MODEL(store));
  GtkTreeIter it;
  gtk_list_store_append(store, &it);
  // Surplus cells are dropped and missing ones stay null: two cells in a three-column list leave
  // column 2 unset, which column_list_text returns as "".
  for (int c = 0; c < n && c < int(cells.size()); ++c)
    gtk_list_store_set(store, &it, c, cells[std::size_t(c)].c_str(), -1);
}

void column_list_clear(GtkWidget* view) { gtk_list_store_clear(store_of(view)); }

int column_list_rows(GtkWidget* view) {
  return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_of(view)), nullptr);
}

std::string column_list_text(GtkWidget* view, int row, int column) {
  GtkTreeModel* m = GTK_TREE_MODEL(store_of(view));
  GtkTreeIter it;
  if (row < 0 || column < 0 || column >= gtk_tree_model_get_n_columns(m) ||
      !gtk_tree_model_iter_nth_child(m, &it, nullptr, row))
    return {};
  gchar* s = nullptr;
  // Hands back an allocated copy, or null for an unset cell, hence the g_free.
  gtk_tree_model_get(m, &it, column, &s, -1);
  std::string r = s ? s : "";
  g_free(s);
  return r;
}

int column_list_selected(GtkWidget* view) {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  GtkTreeModel* m;
  // Unlike gtk_tree_selection_get_selected, this also works in multiple mode, where the first
  // selected row is reported.
  GList* rows = gtk_tree_selection_get_selected_rows(sel, &m);
  int r = -1;
  if (rows) r = gtk_tree_path_get_indices(static_cast<GtkTreePath*>(rows->data))[0];
  g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return r;
}

void column_list_select(GtkWidget* view, int row) {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  // With three rows, 0 to 2 select; 3 and -1 both clear.
  if (row < 0 || row >= column_list_rows(view)) {
    gtk_tree_selection_unselect_all(sel);
    return;
  }
  GtkTreePath* p = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(sel, p);
  if (gtk_widget_get_realized(view))
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), p, nullptr, FALSE, 0.0f, 0.0f);
  gtk_tree_path_free(p);
}

}  // namespace orvane
