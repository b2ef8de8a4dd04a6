# CEF 118 the way every CEF application takes it: the binary distribution's
# CMake support (find_package(CEF)), its compiler and linker flags, and its
# C++ wrapper library built by the distribution's own libcef_dll/CMakeLists.txt.
#
#   CEF_ROOT      a CEF 118 binary distribution. Default: the one without
#                 binaries in ../shared/cef beside this project.
#   PELK_STANDIN  take libcef from the stand-in (cefsim/) instead of
#                 ${CEF_ROOT}/Release. Default: on when the distribution has no
#                 libcef of its own. Only the stand-in runs the tests.
#   PELK_CEF_LIBRARY_GLUE
#                 the library side of CEF's C API (libcef_dll/ with the
#                 library-side cpptoc/ and ctocpp/ files and libcef_dll.cc,
#                 libcef_dll2.cc), compiled into the stand-in's libcef.

set(PELK_SHARED_CEF "${PROJECT_SOURCE_DIR}/../shared/cef")
set(CEF_ROOT
    "${PELK_SHARED_CEF}/cef_binary_118.6.10+g38848f1+chromium-118.0.5993.119_minimal"
    CACHE PATH "A CEF 118 binary distribution")
set(PELK_CEF_LIBRARY_GLUE "${PELK_SHARED_CEF}/cef_library_glue" CACHE PATH
    "The library side of CEF's C API, for the stand-in libcef")
if(NOT EXISTS "${CEF_ROOT}/cmake/FindCEF.cmake")
  message(FATAL_ERROR "CEF_ROOT=${CEF_ROOT} is no CEF binary distribution")
endif()
if(WIN32)
  set(_pelk_libcef "${CEF_ROOT}/Release/libcef.lib")
else()
  set(_pelk_libcef "${CEF_ROOT}/Release/libcef.so")
endif()
if(EXISTS "${_pelk_libcef}")
  option(PELK_STANDIN "Take libcef from the stand-in" OFF)
else()
  option(PELK_STANDIN "Take libcef from the stand-in" ON)
endif()

if(MINGW)
  # CEF's Windows settings are MSVC's; neither the sandbox library nor ATL
  # exists for mingw.
  set(USE_SANDBOX OFF CACHE BOOL "" FORCE)
  set(USE_ATL OFF CACHE BOOL "" FORCE)
endif()
list(APPEND CMAKE_MODULE_PATH "${CEF_ROOT}/cmake")
find_package(CEF REQUIRED)
if(MINGW)
  include(${CMAKE_CURRENT_LIST_DIR}/cef_mingw.cmake)
endif()

add_subdirectory(${CEF_LIBCEF_DLL_WRAPPER_PATH} libcef_dll_wrapper)
# CEF's own sources build in batches: each one parses CEF's headers once for
# thirty files, which takes a fifth of the time.
set_target_properties(libcef_dll_wrapper PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 30)
# Alone, as without batches: a program that needs nothing of it (the stand-in's
# other-revision library has no cef_set_osmodal_loop) must not link it in.
set_source_files_properties(
  ${CEF_LIBCEF_DLL_WRAPPER_PATH}/wrapper/libcef_dll_wrapper2.cc
  DIRECTORY ${CEF_LIBCEF_DLL_WRAPPER_PATH}
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

if(NOT PELK_STANDIN)
  ADD_LOGICAL_TARGET("libcef_lib" "${CEF_LIB_DEBUG}" "${CEF_LIB_RELEASE}")
endif()

# pelk_link_cef(target): the target reaches libcef (the distribution's or the
# stand-in's) through CEF's C++ wrapper, as every client does.
function(pelk_link_cef target)
  if(PELK_STANDIN)
    target_link_libraries(${target} PUBLIC libcef_dll_wrapper cef)
  else()
    target_link_libraries(${target} PUBLIC libcef_dll_wrapper libcef_lib)
  endif()
  target_include_directories(${target} SYSTEM PUBLIC ${CEF_INCLUDE_PATH})
  if(MINGW)
    target_compile_options(${target} PUBLIC
      "$<$<COMPILE_LANGUAGE:CXX>:${PELK_MINGW_CEF_HEADER_FLAGS}>")
  endif()
endfunction()

# pelk_cef_client(target): a client of libcef built as CEF builds its
# clients: CEF's compiler and linker flags, the wrapper, libcef. CEF's flags
# come first, so that a target's CXX_STANDARD (-std=c++20, placed after them)
# wins on GCC.
function(pelk_cef_client target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    SET_EXECUTABLE_TARGET_PROPERTIES(${target})
  else()
    SET_LIBRARY_TARGET_PROPERTIES(${target})
  endif()
  if(MINGW)
    target_compile_options(${target} PRIVATE ${PELK_MINGW_PRODUCT_FLAGS})
  endif()
  pelk_link_cef(${target})
endfunction()
