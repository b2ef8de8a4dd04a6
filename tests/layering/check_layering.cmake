# Which folders may include which (docs/architecture.md): the product never
# includes the stand-in or the host simulator, its text utilities (text/)
# include nothing of the product, and evaluate/ nothing of bridge/; the
# stand-in never includes the product or the host kit, and the kit stands on
# its own (no CEF, no product, no stand-in) but for its CEF side (hostkit/cef:
# CEF's headers and the kit). The product includes the kit's headers as an
# installed kit is included (<pelk_hostkit/...>), never by a path into its
# source tree.
# Usage: cmake -DROOT=<tree> -P check_layering.cmake; fails with one line per
# include that breaks a rule.

# folder;forbidden first path segments of a quoted or angled include
cmake_minimum_required(VERSION 3.16)

set(rules
  "app|hostkit cefsim tools tests bench fuzz examples"
  "bridge|app evaluate hostkit cefsim tools tests bench fuzz examples"
  "evaluate|app bridge hostkit cefsim tools tests bench fuzz examples"
  "text|app bridge evaluate platform hostkit pelk_hostkit cefsim tools tests bench fuzz examples"
  "platform|include app bridge evaluate text hostkit pelk_hostkit cefsim tools tests bench fuzz examples"
  "cefsim|app bridge evaluate platform text hostkit pelk_hostkit tools tests bench fuzz examples"
  "hostkit|include app bridge evaluate platform text cefsim tools tests bench fuzz examples"
  "hostkit/cef|app bridge evaluate platform text cefsim tools tests bench fuzz examples"
  "examples|app bridge evaluate platform text cefsim tools tests bench fuzz"
  "tools|app bridge evaluate platform text tests bench fuzz examples")

set(folders "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE "[|].*$" "" folder "${rule}")
  list(APPEND folders "${folder}")
endforeach()

set(broken "")
set(checked 0)
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cc")
  # A folder inside this one with a rule of its own keeps to that rule.
  foreach(inner IN LISTS folders)
    string(FIND "${inner}" "${folder}/" at)
    if(at EQUAL 0)
      set(kept "")
      foreach(source IN LISTS sources)
        string(FIND "${source}" "${ROOT}/${inner}/" inside)
        if(NOT inside EQUAL 0)
          list(APPEND kept "${source}")
        endif()
      endforeach()
      set(sources "${kept}")
    endif()
  endforeach()
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" path "${line}")
      string(REGEX MATCH "^[^/]+/" first "${path}")
      string(REGEX REPLACE "/$" "" first "${first}")
      if(first AND first IN_LIST forbidden)
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        list(APPEND broken "${where}: ${folder}/ may not include ${path}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layering: no sources under ${ROOT}")
endif()
if(broken)
  foreach(line IN LISTS broken)
    message("${line}")
  endforeach()
  list(LENGTH broken count)
  message(FATAL_ERROR "check_layering: ${count} includes across the layers")
endif()
message(STATUS "check_layering: ${checked} files keep to the layers")
