# Source lists of the product, relative to the project root.
set(_root ${CMAKE_CURRENT_LIST_DIR}/..)
find_package(Threads REQUIRED)

set(PELK_CORE_SOURCES
  ${_root}/app/parent_watch.cc
  ${_root}/app/sub_proc_app.cc
  ${_root}/bridge/argument_record.cc
  ${_root}/bridge/base64.cc
  ${_root}/bridge/prompt_limit.cc
  ${_root}/bridge/script_handler.cc
  ${_root}/bridge/utf16_to_utf8.cc
  ${_root}/evaluate/evaluation_request.cc
  ${_root}/evaluate/hand_off_result.cc
  ${_root}/evaluate/result_text.cc
  ${_root}/platform/shared_memory.cc
)
if(WIN32)
  list(APPEND PELK_CORE_SOURCES
    ${_root}/platform/fault_guard_win.cc
    ${_root}/platform/parent_process_win.cc
    ${_root}/platform/random_win.cc
    ${_root}/platform/shared_memory_win.cc
    ${_root}/platform/thread_win.cc
  )
  # BCryptGenRandom draws the ResultBlock's number.
  set(PELK_PLATFORM_LIBS bcrypt)
  # The manifest (asInvoker, no UI access) goes in as a resource.
  set(PELK_MAIN_SOURCES ${_root}/app/main_win.cc ${_root}/app/pelk_subprocess.rc)
else()
  list(APPEND PELK_CORE_SOURCES
    ${_root}/platform/fault_guard_posix.cc
    ${_root}/platform/parent_process_posix.cc
    ${_root}/platform/random_posix.cc
    ${_root}/platform/shared_memory_posix.cc
    ${_root}/platform/thread_posix.cc
  )
  set(PELK_MAIN_SOURCES ${_root}/app/main_posix.cc)
  set(PELK_PLATFORM_LIBS)
endif()
