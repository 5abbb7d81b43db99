# Shared build settings and helpers for Tintwell's targets.

# Qt's lower-case keywords (signals, slots, emit) are macros that would rename fields and
# functions of the libraries below the windows; the Qt code spells them Q_SIGNALS, Q_SLOTS and
# Q_EMIT instead.
add_compile_definitions(QT_NO_KEYWORDS)

add_library(tintwell_options INTERFACE)
target_compile_options(tintwell_options INTERFACE -Wall -Wextra -Wpedantic)
if(TINTWELL_WERROR)
  target_compile_options(tintwell_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O2 and above reports std::string's own copies (-Wrestrict, GCC bug 105329) and
  # the members of a moved-from std::variant (-Wmaybe-uninitialized) on correct code; the
  # sanitized test build at -O1 keeps both warnings.
  target_compile_options(tintwell_options INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo>:-Wno-restrict -Wno-maybe-uninitialized>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14 with libstdc++ 12 needs these for coroutine code.
  target_compile_definitions(tintwell_options INTERFACE ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
endif()

if(TINTWELL_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND _san -fno-sanitize=function)
  endif()
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

if(TINTWELL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # libFuzzer steers by coverage, so the libraries under test need it too, not just the targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# tintwell_library(NAME DEPS <targets...>)
# One static library per src/ folder, from every source file in it. Its headers are reached
# through an include folder of its own that holds nothing but a link to that src/ folder, so
# a library (and whatever links it) sees only its own headers and those of the libraries it
# states: an include that goes against the layers does not compile.
function(tintwell_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH _layer ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(_include_root ${PROJECT_BINARY_DIR}/layer_include/${name})
  get_filename_component(_link_parent ${_include_root}/${_layer} DIRECTORY)
  file(MAKE_DIRECTORY ${_link_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_include_root}/${_layer} SYMBOLIC)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  if(NOT _sources)
    # A layer not written yet: an interface target keeps its dependants building.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_include_root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${_include_root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tintwell_options)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# tintwell_tests(LIBS <targets...> [ENVIRONMENT <VAR=VALUE>] [LOCK <resource>] [PREFIX <p>])
# Every *_test.cpp in the calling folder becomes its own small test executable; those named
# *_locale_test.cpp run under each test zone (tintwell_locale_test). ENVIRONMENT is one
# variable for the other tests (a list would not survive test discovery).
function(tintwell_tests)
  cmake_parse_arguments(ARG "" "LOCK;ENVIRONMENT" "LIBS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(_tests ${ARG_SOURCES})
  else()
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  foreach(_src IN LISTS _tests)
    get_filename_component(_name ${_src} NAME_WE)
    if(_name MATCHES "_locale_test$")
      tintwell_locale_test(${_name} ${_src} LIBS ${ARG_LIBS})
    else()
      tintwell_test(${_name} ${_src} LIBS ${ARG_LIBS} LOCK "${ARG_LOCK}"
                    ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()

# Local settings for tests whose results depend on the time zone or the number locale
# (files named *_locale_test.cpp): each runs once per zone, one with daylight saving time
# and one without (and a half-hour offset), both under a comma-decimal locale. The test
# binary itself checks that the zone and the locale really loaded.
set(TINTWELL_TEST_ZONES "berlin:Europe/Berlin" "kolkata:Asia/Kolkata")
set(TINTWELL_TEST_LOCALE "de_DE.UTF-8")

# tintwell_locale_test(NAME SOURCE LIBS <targets...>)
function(tintwell_locale_test name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tintwell_options)
  # For support/local_settings.hpp, which checks the zone and the locale before any test.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  foreach(_zone IN LISTS TINTWELL_TEST_ZONES)
    string(REPLACE ":" ";" _parts "${_zone}")
    list(GET _parts 0 _prefix)
    list(GET _parts 1 _tz)
    # Two single-valued properties: a list in ENVIRONMENT would not survive test discovery.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${_prefix}."
                         PROPERTIES ENVIRONMENT "TZ=${_tz}"
                                    ENVIRONMENT_MODIFICATION "LC_ALL=set:${TINTWELL_TEST_LOCALE}")
  endforeach()
endfunction()

# tintwell_test(NAME SOURCE LIBS <targets...> [LOCK <resource>] [ENVIRONMENT <VAR=VALUE>])
function(tintwell_test name source)
  cmake_parse_arguments(ARG "" "LOCK;ENVIRONMENT" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tintwell_options)
  # For the shared test support (support/...).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(_props)
  if(ARG_LOCK)
    list(APPEND _props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND _props ENVIRONMENT ${ARG_ENVIRONMENT})
  endif()
  if(_props)
    list(PREPEND _props PROPERTIES)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${_props})
endfunction()
