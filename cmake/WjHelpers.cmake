# Flags, warnings and defines of every target, in one place.

function(wj_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual
    -Wimplicit-fallthrough -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
endfunction()

# wj_add_library(name [KIND OBJECT] SOURCES ... [LIBS ...]) — a logic target: Qt Core, Sql, Xml;
# never Widgets. A static library unless KIND says otherwise.
function(wj_add_library name)
  cmake_parse_arguments(A "" "KIND" "SOURCES;LIBS" ${ARGN})
  if(NOT A_KIND)
    set(A_KIND STATIC)
  endif()
  add_library(${name} ${A_KIND} ${A_SOURCES})
  wj_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql Qt6::Xml ${A_LIBS})
  get_target_property(_libs ${name} LINK_LIBRARIES)
  if("Qt6::Widgets" IN_LIST _libs)
    message(FATAL_ERROR "${name} is a logic target and must not use Qt Widgets")
  endif()
endfunction()

# wj_add_ui_library(name [KIND OBJECT] SOURCES ... [LIBS ...]) — windows and widgets.
function(wj_add_ui_library name)
  cmake_parse_arguments(A "" "KIND" "SOURCES;LIBS" ${ARGN})
  if(NOT A_KIND)
    set(A_KIND STATIC)
  endif()
  add_library(${name} ${A_KIND} ${A_SOURCES})
  wj_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql Qt6::Xml Qt6::Widgets ${A_LIBS})
endfunction()

# wj_add_test(name SOURCES ... [LIBS ...] [LABELS ...]) — one gtest program; each case is its own
# ctest entry. Labels pick subsets (scripts/test -L ui): window programs (*_ui_tests) are "ui", the
# others, which hold the database tests of both backends, "db", unless LABELS says otherwise.
function(wj_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_LABELS)
    if(name MATCHES "_ui_tests$")
      set(A_LABELS ui)
    else()
      set(A_LABELS db)
    endif()
  endif()
  add_executable(${name} ${A_SOURCES})
  wj_target_defaults(${name})
  target_link_libraries(${name} PRIVATE wj_testsupport ${A_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${A_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# wj_add_x11_test(program FILTER pattern) — the cases of a test program that `pattern` (gtest's
# filter) names, run once more on a desktop of their own (scripts/x11-desktop): an X server (Xvfb)
# with a window manager (openbox) managing it, both installed by scripts/setup; the run fails
# without them. The fonts and metrics of the platform a clerk uses, which the offscreen platform
# does not have, and windows framed, placed and sized by a window manager, as on a clerk's desktop.
# Labelled "ui" and "x11"; left out, with a note, where a program the desktop needs is missing.
# The desktop's folders lie in the build tree.
function(wj_add_x11_test program)
  cmake_parse_arguments(A "" "FILTER" "" ${ARGN})
  if(NOT WJ_BUILD_TESTS)
    return()
  endif()
  wj_x11_desktop_missing(missing)
  if(missing)
    message(STATUS "${missing} not found: ${program}_x11 left out")
    return()
  endif()
  add_test(NAME ${program}_x11
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/x11-desktop $<TARGET_FILE:${program}> --gtest_filter=${A_FILTER})
  set_tests_properties(${program}_x11 PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;WJ_X11_DESKTOP_DIR=${PROJECT_BINARY_DIR}/x11-desktop" LABELS "ui;x11")
endfunction()

# wj_x11_desktop_missing(var) — sets var to the programs scripts/x11-desktop needs that this machine
# lacks (empty when it has them all).
function(wj_x11_desktop_missing var)
  set(missing)
  foreach(tool Xvfb openbox xprop setpriv setsid)
    string(TOUPPER "WJ_TOOL_${tool}" cached)
    find_program(${cached} ${tool})
    if(NOT ${cached})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  list(JOIN missing ", " missing)
  set(${var} "${missing}" PARENT_SCOPE)
endfunction()

# wj_add_subsystem(name [LIBS ...] [UI_LIBS ...] [TEST_LIBS ...] [UI_TEST_SOURCES ...] [UI_TEST_LIBS ...]) — one
# subsystem folder: *.cpp is the logic target wj_<name>, ui/*.cpp its windows wj_<name>_ui,
# tests/ and ui/tests/ their test programs <name>_tests and <name>_ui_tests.
function(wj_add_subsystem name)
  cmake_parse_arguments(A "" "" "LIBS;UI_LIBS;TEST_LIBS;UI_TEST_SOURCES;UI_TEST_LIBS" ${ARGN})
  file(GLOB logic CONFIGURE_DEPENDS *.cpp *.h)
  if(logic)
    wj_add_library(wj_${name} SOURCES ${logic} LIBS ${A_LIBS})
  endif()
  file(GLOB windows CONFIGURE_DEPENDS ui/*.cpp ui/*.h)
  if(windows)
    wj_add_ui_library(wj_${name}_ui SOURCES ${windows} LIBS wj_${name} ${A_UI_LIBS})
  endif()
  if(WJ_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS tests/*.cpp tests/*.h)
    if(tests)
      wj_add_test(${name}_tests SOURCES ${tests} LIBS wj_${name} ${A_TEST_LIBS})
    endif()
    file(GLOB ui_tests CONFIGURE_DEPENDS ui/tests/*.cpp ui/tests/*.h)
    if(ui_tests)
      wj_add_test(${name}_ui_tests SOURCES ${ui_tests} ${A_UI_TEST_SOURCES} LIBS wj_${name}_ui ${A_UI_TEST_LIBS})
    endif()
  endif()
endfunction()

# wj_add_platform_part(name [UI] SOURCES ... [LIBS ...]) — the objects of one part of the platform
# (the stand-ins of platform/ and platform/portal/). They go into the platform's shared libraries,
# wj_platform and wj_platform_ui (platform/CMakeLists.txt), so that the module, the portal program
# and every other program find one copy of the platform's state in their process: the classes and
# functions of a part are visible outside the library, its inline functions are not.
function(wj_add_platform_part name)
  cmake_parse_arguments(A "UI" "" "SOURCES;LIBS" ${ARGN})
  if(A_UI)
    wj_add_ui_library(${name} KIND OBJECT SOURCES ${A_SOURCES} LIBS ${A_LIBS})
  else()
    wj_add_library(${name} KIND OBJECT SOURCES ${A_SOURCES} LIBS ${A_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  # Calls inside the library stay direct and inlined: nothing outside replaces a function of it.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
endfunction()
