// Emscripten library: pulls in the library functions that SDL's browser code calls (the SDL
// port Emscripten would bring adds them itself; ours is built from Debian's source package).
mergeInto(LibraryManager.library, {
  sinkhole_sdl_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  sinkhole_sdl_deps: function() {},
});
