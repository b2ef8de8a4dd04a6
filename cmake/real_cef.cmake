# Builds the product executable against a real CEF 118 binary distribution
# (-DCEF_ROOT=<distribution>), with the CMake support that the distribution
# ships in its cmake/ folder. No stand-in and no tests in this configuration.
#
# This path cannot be exercised on the project's machines (no CEF there);
# keep it in step with cmake/product.cmake by hand.

list(APPEND CMAKE_MODULE_PATH "${CEF_ROOT}/cmake")
find_package(CEF REQUIRED)

# The distribution's C++ wrapper library (libcef_dll_wrapper).
add_subdirectory(${CEF_LIBCEF_DLL_WRAPPER_PATH} libcef_dll_wrapper)

include(${CMAKE_CURRENT_LIST_DIR}/product_sources.cmake)

ADD_LOGICAL_TARGET("libcef_lib" "${CEF_LIB_DEBUG}" "${CEF_LIB_RELEASE}")
SET_CEF_TARGET_OUT_DIR()

if(OS_WINDOWS)
  add_executable(pelk_subprocess WIN32 ${PELK_CORE_SOURCES} ${PELK_MAIN_SOURCES})
else()
  add_executable(pelk_subprocess ${PELK_CORE_SOURCES} ${PELK_MAIN_SOURCES})
endif()
SET_EXECUTABLE_TARGET_PROPERTIES(pelk_subprocess)
target_include_directories(pelk_subprocess PRIVATE ${PROJECT_SOURCE_DIR} ${CEF_ROOT})
add_dependencies(pelk_subprocess libcef_dll_wrapper)
target_link_libraries(pelk_subprocess libcef_lib libcef_dll_wrapper ${CEF_STANDARD_LIBS}
                      ${PELK_PLATFORM_LIBS})
# The product uses std::atomic_ref.
set_target_properties(pelk_subprocess PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)

if(OS_WINDOWS)
  # The manifest is embedded through app/pelk_subprocess.rc (in the Windows
  # sources), so the linker must not add one of its own.
  set_property(TARGET pelk_subprocess APPEND_STRING PROPERTY LINK_FLAGS " /MANIFEST:NO")
endif()

# The runtime files go beside the executable, where a sub-process finds them.
COPY_FILES(pelk_subprocess "${CEF_BINARY_FILES}" "${CEF_BINARY_DIR}" "${CEF_TARGET_OUT_DIR}")
COPY_FILES(pelk_subprocess "${CEF_RESOURCE_FILES}" "${CEF_RESOURCE_DIR}" "${CEF_TARGET_OUT_DIR}")
