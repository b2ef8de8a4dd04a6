# hostsim --stable gives the same transcript on every run, also where the
# channel's handles and the processes' ids differ from run to run.
#   cmake -DEMULATOR=wine -DHOSTSIM=... -DSCENARIO=... -P check_stable.cmake
foreach(run first second)
  execute_process(COMMAND ${EMULATOR} ${HOSTSIM} --stable ${SCENARIO}
    OUTPUT_VARIABLE ${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hostsim --stable ${SCENARIO} ended with ${rc}")
  endif()
endforeach()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two --stable runs differ:\n${first}\n---\n${second}")
endif()
if(NOT first MATCHES "\"event\":\"exit\"")
  message(FATAL_ERROR "no exit event:\n${first}")
endif()
