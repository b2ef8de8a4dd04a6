# The product: the sub-process executable and the library of its parts, so
# that tests and benchmarks can link the parts alone. The source lists live in
# product_sources.cmake, shared with the real-CEF build (real_cef.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/product_sources.cmake)
if(WIN32)
  enable_language(RC)
endif()

add_library(pelk_core STATIC ${PELK_CORE_SOURCES})
target_include_directories(pelk_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelk_core PUBLIC cef_headers cef_dll_wrapper Threads::Threads
                      ${PELK_PLATFORM_LIBS})
if(NOT WIN32)
  target_link_libraries(pelk_core PUBLIC rt)
endif()
pelk_warnings(pelk_core)

add_executable(pelk_subprocess ${PELK_MAIN_SOURCES})
target_link_libraries(pelk_subprocess PRIVATE pelk_core)
if(WIN32)
  # GUI subsystem with the Unicode entry point wWinMain.
  target_link_options(pelk_subprocess PRIVATE -municode -mwindows)
endif()
pelk_warnings(pelk_subprocess)
