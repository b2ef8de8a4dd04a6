# V8 from Debian's libnode, unpacked by tools/setup.sh (see there for why it
# is not installed through apt). Defines the imported target libnode::v8.
set(LIBNODE_ROOT "${PROJECT_SOURCE_DIR}/.deps/libnode/usr" CACHE PATH
    "Root of the unpacked libnode108 and libnode-dev packages")
find_path(LIBNODE_INCLUDE_DIR v8.h PATHS "${LIBNODE_ROOT}/include/node" NO_DEFAULT_PATH)
find_library(LIBNODE_LIBRARY NAMES node libnode.so.108
             PATHS "${LIBNODE_ROOT}/lib/x86_64-linux-gnu" NO_DEFAULT_PATH)
if(NOT LIBNODE_INCLUDE_DIR OR NOT LIBNODE_LIBRARY)
  message(FATAL_ERROR "libnode not found under ${LIBNODE_ROOT}: run tools/setup.sh")
endif()
add_library(libnode::v8 SHARED IMPORTED)
set_target_properties(libnode::v8 PROPERTIES
  IMPORTED_LOCATION "${LIBNODE_LIBRARY}"
  IMPORTED_NO_SONAME FALSE
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${LIBNODE_INCLUDE_DIR}"
  INTERFACE_INCLUDE_DIRECTORIES "${LIBNODE_INCLUDE_DIR}")
