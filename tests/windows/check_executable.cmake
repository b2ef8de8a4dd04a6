# The product's .exe as the linker left it: a GUI-subsystem program whose
# entry is the Unicode start-up (wWinMain), which finds
# NtQueryInformationProcess at run time instead of importing it, and which
# needs no mingw runtime DLL beside it.
#   cmake -DOBJDUMP=... -DEXE=... -P check_executable.cmake
execute_process(COMMAND ${OBJDUMP} -p ${EXE}
  OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump cannot read ${EXE}")
endif()
set(failures "")
if(NOT headers MATCHES "Subsystem[ \t]+00000002[ \t]+\\(Windows GUI\\)")
  string(APPEND failures "not a GUI-subsystem program; ")
endif()
if(headers MATCHES "NtQueryInformationProcess")
  string(APPEND failures "imports NtQueryInformationProcess; ")
endif()
foreach(dll libstdc\\+\\+-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  if(headers MATCHES "DLL Name: ${dll}")
    string(APPEND failures "needs ${dll}; ")
  endif()
endforeach()
execute_process(COMMAND ${OBJDUMP} -t ${EXE}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT symbols MATCHES "wWinMain" OR symbols MATCHES "[ \t]_?WinMain\n")
  string(APPEND failures "the entry point is not wWinMain; ")
endif()
if(failures)
  message(FATAL_ERROR "${EXE}: ${failures}")
endif()
