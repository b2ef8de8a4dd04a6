# An executable reaches libcef only through CEF's C API: everything it takes
# from the runtime library is a cef_* C function, never a C++ symbol.
#   cmake -DTOOL=<nm or objdump> -DFORMAT=<elf|pe> -DEXE=... [-DLIBCEF=...]
#         -P check_cef_imports.cmake
cmake_minimum_required(VERSION 3.20)
set(names "")
if(FORMAT STREQUAL "elf")
  # What libcef.so defines for others, and what the executable needs from
  # any library: where they meet is what it takes from libcef. (Which
  # library a name comes from is not recorded in ELF; a sanitizer runtime,
  # for one, provides names of the C library.)
  execute_process(COMMAND ${TOOL} -D --defined-only ${LIBCEF}
    OUTPUT_VARIABLE exported RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} cannot read ${LIBCEF}")
  endif()
  string(REGEX MATCHALL "[ \t][A-Za-z][ \t]+[^ \t\n@]+" exported "${exported}")
  list(TRANSFORM exported REPLACE "^.*[ \t]" "")
  execute_process(COMMAND ${TOOL} -D --undefined-only ${EXE}
    OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} cannot read ${EXE}")
  endif()
  string(REGEX MATCHALL "[ \t]U[ \t]+[^ \t\n@]+" undefined "${undefined}")
  list(TRANSFORM undefined REPLACE "^.*[ \t]" "")
  foreach(name ${undefined})
    # A C++ symbol of CEF's could only have come from libcef.
    if(name IN_LIST exported OR name MATCHES "^_Z.*Cef")
      list(APPEND names ${name})
    endif()
  endforeach()
else()
  execute_process(COMMAND ${TOOL} -p ${EXE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} cannot read ${EXE}")
  endif()
  # The import table of libcef.dll only: up to the next blank line.
  string(REGEX MATCH "DLL Name: libcef\\.dll[^\n]*\n[^\n]*\n.*" listing "${listing}")
  string(REGEX REPLACE "\n[ \t]*\n.*" "" listing "${listing}")
  string(REGEX MATCHALL "\n[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t\n]+" entries
         "${listing}")
  foreach(entry ${entries})
    string(REGEX REPLACE "^.*[ \t]" "" name "${entry}")
    list(APPEND names ${name})
  endforeach()
endif()

set(imports "")
set(others "")
foreach(name ${names})
  if(name MATCHES "^cef_[a-z0-9_]+$")
    list(APPEND imports ${name})
  else()
    list(APPEND others ${name})
  endif()
endforeach()
if(NOT "cef_execute_process" IN_LIST imports)
  message(FATAL_ERROR "${EXE}: no cef_execute_process among its imports")
endif()
if(others)
  message(FATAL_ERROR "${EXE}: takes more than CEF's C API from libcef: ${others}")
endif()
list(LENGTH imports count)
message(STATUS "${EXE}: ${count} cef_* functions from libcef")
