/*
 * Asks for a file name, renders the GL area afresh into its own buffers and writes the pixels as a
 * JPEG, going back to the dialog after a failed write.
 */
#include "viewer/gui/shot.h"

#include "viewer/calc/graph2d.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/jpeg.h"

namespace orvane {

bool save_image_dialog(GtkWidget* area, const std::string& default_name) {
  GtkWindow* parent = GTK_WINDOW(gtk_widget_get_toplevel(area));
  for (;;) {
    std::string name = default_name, path;
    if (call_file_dialog(7, path, parent, &name) != GTK_RESPONSE_ACCEPT) return false;
    // the frame is drawn again at once, free of the dialog, and read back
    GtkGLArea* a = GTK_GL_AREA(area);
    int ok = 0;
    if (gtk_widget_get_realized(area)) {
      gtk_gl_area_make_current(a);
      if (!gtk_gl_area_get_error(a)) {
        // GTK binds the area's framebuffer before it emits render itself; without this the drawing
        // would go to whichever framebuffer is bound.
        gtk_gl_area_attach_buffers(a);
        gboolean done = FALSE;
        g_signal_emit_by_name(area, "render", gtk_gl_area_get_context(a), &done);
        glFinish();
        // Allocations are in logical pixels: at scale factor 2, an area of 400 x 300 is read as
        // 800 x 600.
        ok = CaptureGLBufferToJPEG(path, 0, 0, gtk_widget_get_allocated_width(area) * gtk_widget_get_scale_factor(area),
                                    gtk_widget_get_allocated_height(area) * gtk_widget_get_scale_factor(area));
      }
    }
    if (ok) {
      quick_message(strf("Image captured to file %s\n", path.c_str()), "Capture", 1, parent);
      return true;
    }
    quick_message(strf("Error writing to file %s\n", path.c_str()), "Capture", 3, parent);
  }
}

}  // namespace orvane
