/*
 * Paints a prepared 2-D list in immediate mode, one unit to a pixel, with y growing upwards.
 * begin_graph has to run first, since replay_draw_list sets no matrices and relies on the ones
 * left by it. The depth test is off during the replay, so the order of the loops decides what
 * covers what: strips lie lowest and texts on top.
 */
#include "viewer/gui/graphgl.h"

#include "viewer/gui/gl.h"

namespace orvane {

void begin_graph(int w, int h, const float* bg) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void replay_draw_list(const DrawList& dl) {
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const GStrip& s : dl.strips) {
    glColor4fv(s.color.data());
    glLineWidth(s.width);
    glBegin(s.loop ? GL_LINE_LOOP : GL_LINE_STRIP);
    // Whole coordinates fall on pixel corners in this projection; adding a half moves them to the
    // centre, so 10 becomes 10.5.
    for (const GPoint& p : s.pts) glVertex2f(p.x + 0.5f, p.y + 0.5f);
    glEnd();
  }
  for (const GLine& l : dl.lines) {
    glColor4fv(l.color.data());
    glLineWidth(l.width);
    glBegin(GL_LINES);
    glVertex2f(l.x0 + 0.5f, l.y0 + 0.5f);
    glVertex2f(l.x1 + 0.5f, l.y1 + 0.5f);
    glEnd();
  }
  glEnable(GL_POINT_SMOOTH);
  for (const GDot& d : dl.dots) {
    glColor4fv(d.color.data());
    glPointSize(d.size);
    glBegin(GL_POINTS);
    glVertex2f(d.x + 0.5f, d.y + 0.5f);
    glEnd();
  }
  // For y = 20 the shaft runs from 20.5 down to 10.5; the barbs end 4 pixels to either side and 5
  // below the tip.
  for (const GArrow& a : dl.arrows) {  // a small upward arrow, tip at (x, y)
    glColor4fv(a.color.data());
    glLineWidth(a.width);
    glBegin(GL_LINES);
    glVertex2f(a.x + 0.5f, a.y + 0.5f);
    glVertex2f(a.x + 0.5f, a.y - 9.5f);
    glVertex2f(a.x + 0.5f, a.y + 0.5f);
    glVertex2f(a.x - 3.5f, a.y - 4.5f);
    glVertex2f(a.x + 0.5f, a.y + 0.5f);
    glVertex2f(a.x + 4.5f, a.y - 4.5f);
    glEnd();
  }
  for (const GText& t : dl.texts) {
    // The raster position latches the current colour, so the colour must be set before it.
    glColor4fv(t.color.data());
    glRasterPos2i(t.x, t.y);
    for (char c : t.text) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, c);
  }
  glPopAttrib();
}

}  // namespace orvane
