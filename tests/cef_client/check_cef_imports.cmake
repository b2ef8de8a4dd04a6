# An executable reaches libcef only through CEF's C API: everything it takes
# from the runtime library is a cef_* C function, never a C++ symbol.
#   cmake -DTOOL=<nm or objdump> -DFORMAT=<elf|pe> -DEXE=... -P check_cef_imports.cmake
if(FORMAT STREQUAL "elf")
  # libcef's symbols carry no version; the C and C++ runtimes' do.
  execute_process(COMMAND ${TOOL} -D --undefined-only ${EXE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  set(pattern "[ \t]U[ \t]+([^ \t\n@]+)\n")
else()
  execute_process(COMMAND ${TOOL} -p ${EXE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  # The import table section of libcef.dll only.
  string(REGEX MATCH "DLL Name: libcef\\.dll.*" listing "${listing}")
  string(REGEX REPLACE "\n[ \t]*\n.*" "" listing "${listing}")
  set(pattern "\n[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([^ \t\n]+)")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} cannot read ${EXE}")
endif()
string(REGEX MATCHALL "${pattern}" entries "${listing}")
set(imports "")
set(others "")
foreach(entry ${entries})
  string(REGEX REPLACE "${pattern}" "\\1" name "${entry}")
  if(name MATCHES "^cef_[a-z0-9_]+$")
    list(APPEND imports ${name})
  else()
    list(APPEND others ${name})
  endif()
endforeach()
if(NOT imports MATCHES "cef_execute_process")
  message(FATAL_ERROR "${EXE}: no cef_execute_process among its imports")
endif()
if(others)
  message(FATAL_ERROR "${EXE}: takes more than CEF's C API from libcef: ${others}")
endif()
list(LENGTH imports count)
message(STATUS "${EXE}: ${count} cef_* functions from libcef")
