# Source lists of the product, relative to the project root.
set(_root ${CMAKE_CURRENT_LIST_DIR}/..)
find_package(Threads REQUIRED)

set(PELK_CORE_SOURCES
  ${_root}/app/parent_watch.cc
  ${_root}/app/sub_proc_app.cc
  ${_root}/bridge/argument_record.cc
  ${_root}/bridge/base64.cc
  ${_root}/bridge/base64_writer.cc
  ${_root}/bridge/prompt_script.cc
  ${_root}/bridge/script_handler.cc
  ${_root}/evaluate/evaluation_request.cc
  ${_root}/evaluate/hand_off_result.cc
  ${_root}/evaluate/result_text.cc
)
if(WIN32)
  list(APPEND PELK_CORE_SOURCES
    ${_root}/platform/parent_process_win.cc
    ${_root}/platform/process_id_win.cc
    ${_root}/platform/shared_memory_win.cc
  )
  # The manifest (asInvoker, no UI access) goes in as a resource.
  set(PELK_MAIN_SOURCES ${_root}/app/main_win.cc ${_root}/app/pelk_subprocess.rc)
else()
  list(APPEND PELK_CORE_SOURCES
    ${_root}/platform/parent_process_posix.cc
    ${_root}/platform/process_id_posix.cc
    ${_root}/platform/shared_memory_posix.cc
  )
  set(PELK_MAIN_SOURCES ${_root}/app/main_posix.cc)
endif()
