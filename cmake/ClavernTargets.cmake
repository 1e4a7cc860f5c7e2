# Shared compile settings and the helpers that every subsystem folder uses.

add_library(clavern_options INTERFACE)
target_compile_options(clavern_options INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  # Exact single/double precision results are relied upon by the easing code.
  -ffp-contract=off)
if(CLAVERN_WERROR)
  target_compile_options(clavern_options INTERFACE -Werror)
endif()
if(CLAVERN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The sanitizers' instrumentation makes g++'s may-be-uninitialized analysis
  # report optional members it cannot follow; the plain build keeps the check.
  target_compile_options(clavern_options INTERFACE -Wno-maybe-uninitialized)
endif()
if(CLAVERN_SANITIZE STREQUAL "address")
  target_compile_options(clavern_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(clavern_options INTERFACE -fsanitize=address,undefined)
elseif(CLAVERN_SANITIZE STREQUAL "thread")
  target_compile_options(clavern_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(clavern_options INTERFACE -fsanitize=thread)
elseif(NOT CLAVERN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CLAVERN_SANITIZE must be empty, 'address' or 'thread'")
endif()

# clavern_library(<name> [EXCLUDE regex] [DEPS ...]): a static library of every
# source file in the current folder (recursively, excluding web/), named
# clavern_<name>, with src/ on its include path.
function(clavern_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/web/")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(f IN LISTS sources)
    if(f MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(clavern_${name} STATIC ${sources})
    target_include_directories(clavern_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(clavern_${name} PUBLIC clavern_options ${ARG_DEPS})
  else()
    # Headers only so far.
    add_library(clavern_${name} INTERFACE)
    target_include_directories(clavern_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(clavern_${name} INTERFACE clavern_options ${ARG_DEPS})
  endif()
endfunction()

# clavern_tests(<name> [GL] [THREADED] [DEPS ...] [ENV ...]): one test program
# of every test_*.cpp in the current folder, its cases registered with CTest.
# GL programs render (label "gl", run under the xcb platform with the
# application's OpenGL set-up) and are left out of the AddressSanitizer build,
# which does not run them; THREADED programs also run in the ThreadSanitizer
# build, which builds no other test program. Every test program is part of
# the target clavern_all_tests, which the sanitizer builds build instead of
# everything.
function(clavern_tests name)
  cmake_parse_arguments(ARG "GL;THREADED" "" "DEPS;ENV" ${ARGN})
  if(CLAVERN_SANITIZE STREQUAL "thread" AND NOT ARG_THREADED)
    return()
  endif()
  if(CLAVERN_SANITIZE STREQUAL "address" AND ARG_GL)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${name} ${sources})
  set_property(GLOBAL APPEND PROPERTY CLAVERN_TEST_PROGRAMS tests_${name})
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tests_${name} PRIVATE clavern_testmain ${ARG_DEPS})
  target_compile_definitions(tests_${name} PRIVATE
    CLAVERN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CLAVERN_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
  if(ARG_GL)
    set(label gl)
    list(PREPEND ARG_ENV "QT_QPA_PLATFORM=xcb" "CLAVERN_TEST_GL=1")
  else()
    set(label unit)
    list(PREPEND ARG_ENV "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(tests_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 120)
  # Environment for every discovered case (gtest_discover_tests would split
  # the list).
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_CURRENT_BINARY_DIR}/tests_${name}_env.cmake)
  # Written as a plain list: an escaped ";" would make the whole list one
  # variable.
  set(env_escaped "${ARG_ENV}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tests_${name}_env.cmake
    "foreach(t IN LISTS tests_${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${env_escaped}\")\nendforeach()\n")
endfunction()
