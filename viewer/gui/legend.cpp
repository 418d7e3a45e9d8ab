/*
 * Creates the GL strip for the colour legend and lets other code supply what it shows. The painter
 * is stored on the widget itself, so render finds it there and it is freed with the widget.
 * Setting a painter asks for a redraw but does not make a hidden strip visible; show_legend does
 * that.
 */
#include "viewer/gui/legend.h"

#include <memory>

#include "viewer/core/config.h"
#include "viewer/gui/gl.h"

namespace orvane {

namespace {

void free_painter(gpointer p) { std::unique_ptr<LegendPainter>(static_cast<LegendPainter*>(p)); }

gboolean render(GtkGLArea* area, GdkGLContext*, gpointer) {
  // GTK sizes are in logical units while GL needs device pixels: 400 x 30 at scale 2 gives 800 x
  // 60.
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(area));
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(area)) * s;
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(area)) * s;
  glViewport(0, 0, w, h);
  const auto* p = static_cast<LegendPainter*>(g_object_get_data(G_OBJECT(area), "painter"));
  // Calling an empty std::function would throw, so it is treated like no painter.
  if (p && *p) {
    (*p)(w, h);
  } else {
    const RGB& bg = conf().viewer_RGB;
    glClearColor(bg[0], bg[1], bg[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  return TRUE;
}

}  // namespace

GtkWidget* create_legend_area() {
  GtkWidget* a = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(a), TRUE);
  gtk_widget_set_size_request(a, 400, 30);
  gtk_widget_add_events(a, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                               GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(a, "render", G_CALLBACK(render), nullptr);
  gtk_widget_set_no_show_all(a, TRUE);
  return a;
}

void set_legend_painter(GtkWidget* legend, LegendPainter painter) {
  auto p = std::make_unique<LegendPainter>(std::move(painter));
  // The widget takes ownership; replacing the data runs free_painter on the previous painter.
  g_object_set_data_full(G_OBJECT(legend), "painter", p.release(), free_painter);
  redraw_legend(legend);
}

void show_legend(GtkWidget* legend, bool on) {
  if (on) gtk_widget_show(legend);
  else gtk_widget_hide(legend);
}

void redraw_legend(GtkWidget* legend) {
  if (gtk_widget_get_visible(legend)) gtk_gl_area_queue_render(GTK_GL_AREA(legend));
}

}  // namespace orvane
