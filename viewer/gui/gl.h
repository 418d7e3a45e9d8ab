// GL, GLU and the bitmap fonts, with libepoxy's dispatch first so that GLU
// and the font header see its declarations.
#pragma once
#include <epoxy/gl.h>
// epoxy provides the GL declarations; GLU and freeglut follow it.
#include <GL/glu.h>
#include <GL/freeglut_std.h>
