# Source lists of the product, relative to the project root.
set(_root ${CMAKE_CURRENT_LIST_DIR}/..)
find_package(Threads REQUIRED)

set(PELK_CORE_SOURCES
)
if(WIN32)
  list(APPEND PELK_CORE_SOURCES
  )
  set(PELK_MAIN_SOURCES ${_root}/app/main_win.cc)
else()
  list(APPEND PELK_CORE_SOURCES
  )
  set(PELK_MAIN_SOURCES ${_root}/app/main_posix.cc)
endif()
