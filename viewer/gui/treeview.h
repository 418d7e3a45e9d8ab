// Lists of text columns (GtkTreeView over a list store) for the result
// windows and the dialogs. Rows are 0-based here.
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace orvane {

// The view, with one column a title; mode as GtkTreeSelection takes it.
GtkWidget* create_column_list(const std::vector<std::string>& titles, GtkSelectionMode mode);
void column_list_append(GtkWidget* view, const std::vector<std::string>& cells);
void column_list_clear(GtkWidget* view);
int column_list_rows(GtkWidget* view);
// A cell's text; empty outside the list.
std::string column_list_text(GtkWidget* view, int row, int column);
// The selected row, -1 for none; select (and scroll to) a row, -1 clears.
int column_list_selected(GtkWidget* view);
void column_list_select(GtkWidget* view, int row);

}  // namespace orvane
