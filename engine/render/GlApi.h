#pragma once

// The OpenGL entry points of the renderer: libepoxy's loader on the desktop, the WebGL2
// (OpenGL ES 3.0) functions that Emscripten provides in the browser build.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
