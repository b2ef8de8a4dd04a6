# Runs COMMAND (a ;-list; under EMULATOR when given) and compares its
# standard output, line by line, with the file EXPECTED; fails naming the
# first line that differs. Windows line ends count as plain ones.
execute_process(COMMAND ${EMULATOR} ${COMMAND}
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc
  TIMEOUT 60)
file(READ ${EXPECTED} _expected)
string(REPLACE "\r" "" _out "${_out}")
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "exit code ${_rc}; output:\n${_out}\n${_err}")
endif()
if(NOT _out STREQUAL _expected)
  string(REPLACE "\n" ";" _got_lines "${_out}")
  string(REPLACE "\n" ";" _want_lines "${_expected}")
  list(LENGTH _want_lines _n)
  set(_i 0)
  foreach(_want IN LISTS _want_lines)
    list(LENGTH _got_lines _m)
    if(_i LESS _m)
      list(GET _got_lines ${_i} _got)
    else()
      set(_got "<nothing>")
    endif()
    if(NOT _got STREQUAL _want)
      math(EXPR _line "${_i} + 1")
      message(FATAL_ERROR "line ${_line}: expected '${_want}', got '${_got}'; "
                          "whole output:\n${_out}\n${_err}")
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()
  message(FATAL_ERROR "more output than expected:\n${_out}")
endif()
