// The screen shot of a GL area: the file dialog (mode 7) with a default
// name, the area drawn again at once and saved as JPEG, and the report.
#pragma once
#include <gtk/gtk.h>

#include <string>

namespace orvane {

// True when a picture was saved; false when the dialog was cancelled. A
// failed write is reported and the dialog offered again.
bool save_image_dialog(GtkWidget* area, const std::string& default_name);

}  // namespace orvane
