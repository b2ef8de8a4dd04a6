# CEF's Windows settings are written for MSVC. With mingw-w64 the same
# targets get GCC's equivalents of each flag; the defines stay CEF's own.
#
#   /GR-  _HAS_EXCEPTIONS=0   ->  -fno-rtti -fno-exceptions
#   /W4 /WX                   ->  -Wall -Werror (the product's own targets
#                                 add -Wextra; CEF's wrapper gets -Wall only,
#                                 its code not being ours)
#   /wd4100                   ->  -Wno-unused-parameter
#   /Gy /O2 /Ob2 /GF          ->  -ffunction-sections -fdata-sections -O2
#   /std:c++17                ->  -std=c++17
#   /MT                       ->  -static (the mingw runtime linked in; set
#                                 by the toolchain file)
#   /STACK:0x800000           ->  -Wl,--stack,0x800000
#   /MANIFEST:NO, /DELAYLOAD  ->  nothing (no linker manifest; no delay-load
#                                 in GNU ld)
# CEF's headers count on <string.h> arriving through MSVC's own headers;
# with mingw it is included first instead of touching CEF's files.

set(CEF_COMPILER_FLAGS
  -fno-strict-aliasing
  -Wall
  -Wno-unused-parameter
  -Wno-missing-field-initializers
  -Wno-attributes   # CEF's cfi-icall attribute is Clang's
  )
set(CEF_C_COMPILER_FLAGS "")
set(CEF_CXX_COMPILER_FLAGS
  -fno-exceptions
  -fno-rtti
  -std=c++17
  -include string.h
  )
set(CEF_COMPILER_FLAGS_DEBUG -O0 -g)
set(CEF_COMPILER_FLAGS_RELEASE -O2 -ffunction-sections -fdata-sections)
set(CEF_LINKER_FLAGS "")
set(CEF_LINKER_FLAGS_DEBUG "")
set(CEF_LINKER_FLAGS_RELEASE -Wl,--gc-sections)
set(CEF_EXE_LINKER_FLAGS -Wl,--stack,0x800000)
set(CEF_SHARED_LINKER_FLAGS "")
set(CEF_STANDARD_LIBS comctl32 gdi32 rpcrt4 shlwapi ws2_32)
# Warnings as errors for the product; CEF's flags above serve the wrapper.
set(PELK_MINGW_PRODUCT_FLAGS -Werror)
# Everything else that includes CEF's headers (the stand-in, the tests).
set(PELK_MINGW_CEF_HEADER_FLAGS "SHELL:-include string.h")
