/*
 * Sets up a GL context with no window or surface behind it, so that drawing lands in a framebuffer
 * object that can be read back as pixels. The constructor works in stages and returns at the first
 * failure with error_ set; ok_ turns true only at the very end. Each handle is stored as soon as
 * it exists, which lets the destructor undo a setup that stopped half way.
 */
#include "viewer/gui/offscreen.h"

#include <epoxy/egl.h>

#include <algorithm>

#include "viewer/gui/gl.h"

namespace orvane {

OffscreenGL::OffscreenGL(int w, int h) : w_(w), h_(h) {
  EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                            nullptr);
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
    error_ = "no surfaceless EGL display";
    return;
  }
  display_ = dpy;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "EGL cannot bind desktop GL";
    return;
  }
  const EGLint cfg_attr[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  eglChooseConfig(dpy, cfg_attr, &cfg, 1, &n);
  const EGLint ctx_attr[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // Without a matching config the context is asked for with none at all; it is made current
  // without a surface, so no surface has to match it.
  EGLContext ctx = eglCreateContext(dpy, n > 0 ? cfg : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctx_attr);
  if (ctx == EGL_NO_CONTEXT) {
    error_ = "no compatibility GL context";
    return;
  }
  context_ = ctx;
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    error_ = "cannot make the context current";
    return;
  }
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error_ = "incomplete framebuffer";
    return;
  }
  glViewport(0, 0, w, h);
  ok_ = true;
}

OffscreenGL::~OffscreenGL() {
  if (context_) {
    // The GL names are non-zero only if the context was made current, so a context that failed
    // there is destroyed without GL calls.
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  if (display_) eglTerminate(display_);
}

std::vector<std::uint8_t> OffscreenGL::read_rgb() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return read_rgb_pixels(w_, h_);
}

// GL returns the bottom row first, so the rows are copied in reverse: with h = 3, output row 0
// comes from row 2.
std::vector<std::uint8_t> read_rgb_pixels(int w, int h) {
  std::vector<std::uint8_t> up(std::size_t(w) * std::size_t(h) * 3), down(up.size());
  // Rows are packed without padding. With GL's default alignment of 4, a row of 5 pixels would
  // take 16 bytes, not 15, and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, up.data());
  const std::size_t row = std::size_t(w) * 3;
  for (int y = 0; y < h; ++y)
    std::copy_n(up.data() + std::size_t(h - 1 - y) * row, row, down.data() + std::size_t(y) * row);
  return down;
}

}  // namespace orvane
