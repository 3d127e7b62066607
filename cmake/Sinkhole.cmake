# Build helpers shared by every module.
#
# A module is one folder: all .cpp files below it (not in sub-folders that are modules of their
# own) form one static library. Libraries may depend on each other in cycles (the game's flow and
# hole code call each other); CMake repeats static libraries on the link line for that.

# Under clang also -Wthread-safety: members marked GUARDED_BY and functions marked REQUIRES
# (engine/core/ThreadAnnotations.h) are checked against the locks held.
set(SINKHOLE_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>)

function(sinkhole_apply_flags target)
  target_compile_options(${target} PRIVATE ${SINKHOLE_WARNINGS})
  if(SINKHOLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12's flow analysis at -O3 (the release build of make bench) reports out-of-bounds and
    # overlapping accesses inside libstdc++'s sort and string code that cannot happen; they stay
    # warnings there. Every other build treats them as errors.
    target_compile_options(${target} PRIVATE
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=stringop-overread>)
  endif()
endfunction()

if(SINKHOLE_SANITIZE)
  add_compile_options(-fsanitize=${SINKHOLE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SINKHOLE_SANITIZE})
endif()

# The sources of the folder that calls this, leaving out sub-folders that have their own CMakeLists.txt.
function(sinkhole_sources out)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    list(FILTER all EXCLUDE REGEX "^${dir}/")
  endforeach()
  sinkhole_platform_filter(all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Sources for one platform: NAME.web.cpp only in the browser build, NAME.desktop.cpp only in the
# others. That is how a backend (web requests, the runner, the host facts) differs between them.
function(sinkhole_platform_filter var)
  if(EMSCRIPTEN)
    list(FILTER ${var} EXCLUDE REGEX "\\.desktop\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "\\.web\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# sinkhole_module(NAME DEPS a b ...): a static library from this folder's sources.
# A folder without sources yet gives an interface library, so dependents link already.
function(sinkhole_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  sinkhole_sources(srcs)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    sinkhole_apply_flags(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# sinkhole_test(NAME DEPS a b ... [LABELS l ...]): one GoogleTest executable from this folder's
# sources, its cases registered with CTest one by one (with the given CTest labels, e.g. "threads"
# for tests that start threads). Tests run with the repository root as working folder. Every test
# links test_support (tests/support): its main fails a test on an error log line it did not expect.
function(sinkhole_test name)
  cmake_parse_arguments(T "" "" "DEPS;LABELS" ${ARGN})
  sinkhole_sources(srcs)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} test_support GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE SINKHOLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              SINKHOLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  sinkhole_apply_flags(${name})
  include(GoogleTest)
  set(label_properties)
  if(T_LABELS)
    set(label_properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT 300 ${label_properties})
endfunction()

# sinkhole_bench(NAME DEPS a b ...): one Google Benchmark executable from this folder's sources.
function(sinkhole_bench name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  sinkhole_sources(srcs)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE SINKHOLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  sinkhole_apply_flags(${name})
endfunction()

# Adds every folder below the given roots that holds a CMakeLists.txt, parents before children.
function(sinkhole_add_all)
  foreach(root ${ARGN})
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
    list(SORT lists)
    foreach(list ${lists})
      get_filename_component(dir ${list} DIRECTORY)
      add_subdirectory(${dir})
    endforeach()
  endforeach()
endfunction()
