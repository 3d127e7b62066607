#pragma once

// The OpenGL entry points of the renderer: libepoxy's loader on the desktop, the WebGL2
// (OpenGL ES 3.0) functions that Emscripten provides in the browser build.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// Desktop-only switch the renderer names but never sets on OpenGL ES (which always encodes sRGB).
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#else
#include <epoxy/gl.h>
#endif
