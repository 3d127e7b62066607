# The browser build (Emscripten, `make web`): the libraries the desktop build finds as Debian
# packages, here built for WebAssembly by scripts/web/thirdparty.sh into SINKHOLE_WEB_PREFIX
# (SDL2, Bullet, pugixml, the date time-zone library, libmd), plus the header-only packages,
# which that script links into the prefix so no host header folder is searched. libcurl,
# OpenSSL and libepoxy have no part in it: web requests go through the browser's fetch, GL is
# WebGL2. Targets keep the desktop names, so the modules' CMakeLists.txt stay as they are.

set(SINKHOLE_WEB_PREFIX "" CACHE PATH "Prefix of the WebAssembly third-party libraries")
if(NOT SINKHOLE_WEB_PREFIX)
  message(FATAL_ERROR "SINKHOLE_WEB_PREFIX is not set (scripts/web/build.sh sets it)")
endif()
set(web_inc ${SINKHOLE_WEB_PREFIX}/include)
set(web_lib ${SINKHOLE_WEB_PREFIX}/lib)

# Every object of a -pthread program must be built with -pthread (shared memory). Routines
# that hand over to another routine need tail calls.
add_compile_options(-pthread -fexceptions -mtail-call)
add_link_options(-pthread -fexceptions -mtail-call)
# Standard headers that Emscripten's libc++ 13 lacks or has only in part (cmake/web-compat).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web-compat)
# Its coroutines live in std::experimental, which clang 14 accepts with a deprecation note.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# EM_ASM blocks name their arguments $0, $1, ... (after -Wpedantic, which warns of them).
list(APPEND SINKHOLE_WARNINGS -Wno-dollar-in-identifier-extension)
# Memory may grow beside threads; the slower JS-side heap access that costs is accepted.
add_link_options(-Wno-pthreads-mem-growth)

function(web_library name)
  cmake_parse_arguments(W "" "" "LIBS;DEFS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${W_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${W_LIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${W_DEFS}")
endfunction()

web_library(Threads::Threads)
web_library(nlohmann_json::nlohmann_json INCLUDES ${web_inc})
web_library(fmt::fmt INCLUDES ${web_inc} DEFS FMT_HEADER_ONLY=1)
web_library(spdlog::spdlog INCLUDES ${web_inc} LIBS fmt::fmt DEFS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL")
web_library(CLI11::CLI11 INCLUDES ${web_inc})
web_library(SDL2::SDL2 INCLUDES ${web_inc} LIBS ${web_lib}/libSDL2.a)
web_library(pugixml::pugixml INCLUDES ${web_inc} LIBS ${web_lib}/libpugixml.a)
web_library(date::date INCLUDES ${web_inc} DEFS "ONLY_C_LOCALE=1;HAS_STRING_VIEW=1")
web_library(date::date-tz INCLUDES ${web_inc} LIBS "${web_lib}/libdate-tz.a;date::date" DEFS USE_OS_TZDB=1)
web_library(Md::md INCLUDES ${web_inc} LIBS ${web_lib}/libmd.a)
set(BULLET_INCLUDE_DIRS ${web_inc}/bullet)
set(BULLET_LIBRARIES ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a ${web_lib}/libLinearMath.a)
# Not part of the browser build (see above); empty so that module dependency lists stay shared.
web_library(CURL::libcurl)
web_library(OpenSSL::SSL)
web_library(OpenSSL::Crypto)
web_library(PkgConfig::EPOXY)
