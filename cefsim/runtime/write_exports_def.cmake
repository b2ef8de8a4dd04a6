# Writes the module-definition file of the Windows libcef: the cef_* C
# functions that its objects define, and nothing else, as CEF's own libcef
# exports. (GCC's visibility does not mark exports on Windows.)
#   cmake -DNM=... -DOUT=... -DOBJECT_LIST=<file, one object a line>
#         -P write_exports_def.cmake
file(STRINGS ${OBJECT_LIST} objects)
execute_process(COMMAND ${NM} -g --defined-only ${objects}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read the runtime's objects")
endif()
string(REGEX MATCHALL "[ \t]T[ \t]+cef_[a-z0-9_]+" found "${listing}")
# Each library's own object reports its API revision.
set(names cef_api_hash cef_version_info)
foreach(entry ${found})
  string(REGEX REPLACE ".*[ \t]" "" name "${entry}")
  list(APPEND names ${name})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
string(REPLACE ";" "\n  " body "${names}")
file(WRITE ${OUT}.tmp "LIBRARY libcef.dll\nEXPORTS\n  ${body}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
