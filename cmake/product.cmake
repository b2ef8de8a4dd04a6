# The product: the sub-process executable, and the library of its parts so
# that tests and benchmarks can link the parts alone. Both are built as CEF
# builds its clients (pelk_cef_client in cef.cmake).
set(_root ${CMAKE_CURRENT_LIST_DIR}/..)
find_package(Threads REQUIRED)
if(NOT PELK_STANDIN)
  # The executable goes where CEF's runtime files are copied.
  SET_CEF_TARGET_OUT_DIR()
endif()

set(PELK_CORE_SOURCES
  ${_root}/app/parent_watch.cc
  ${_root}/app/sub_proc_app.cc
  ${_root}/bridge/argument_record.cc
  ${_root}/bridge/async_calls.cc
  ${_root}/bridge/base64.cc
  ${_root}/bridge/base64_writer.cc
  ${_root}/bridge/call_limits.cc
  ${_root}/bridge/cef_value_writer.cc
  ${_root}/bridge/script_value_builder.cc
  ${_root}/bridge/prompt_script.cc
  ${_root}/bridge/script_handler.cc
  ${_root}/evaluate/await_hand_off.cc
  ${_root}/evaluate/await_outcome.cc
  ${_root}/evaluate/await_request.cc
  ${_root}/evaluate/evaluation_request.cc
  ${_root}/evaluate/hand_off_result.cc
  ${_root}/evaluate/pending_awaits.cc
  ${_root}/evaluate/result_text.cc
  ${_root}/evaluate/value_json.cc
  ${_root}/platform/shared_memory.cc
  ${_root}/text/exception_text.cc
  ${_root}/text/json_text.cc
  ${_root}/text/iso_date.cc
  ${_root}/text/utf16_to_utf8.cc
)
if(WIN32)
  enable_language(RC)
  list(APPEND PELK_CORE_SOURCES
    ${_root}/platform/fault_guard_win.cc
    ${_root}/platform/parent_process_win.cc
    ${_root}/platform/random_win.cc
    ${_root}/platform/shared_memory_win.cc
    ${_root}/platform/thread_win.cc
  )
  # BCryptGenRandom draws the ResultBlock's number.
  set(PELK_PLATFORM_LIBS bcrypt advapi32)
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
  set(PELK_PLATFORM_LIBS rt)
endif()

# The product uses std::atomic_ref (C++20).
add_library(pelk_core STATIC ${PELK_CORE_SOURCES})
pelk_cef_client(pelk_core)
target_include_directories(pelk_core PUBLIC ${PROJECT_SOURCE_DIR})
# The wire format comes from the host kit's headers, included as a host
# includes the installed kit (<pelk_hostkit/...>); only the headers: the
# product links nothing of the kit.
target_include_directories(pelk_core PUBLIC
  $<TARGET_PROPERTY:hostkit,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(pelk_core PUBLIC Threads::Threads ${PELK_PLATFORM_LIBS})
set_target_properties(pelk_core PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
pelk_warnings(pelk_core)

if(WIN32)
  add_executable(pelk_subprocess WIN32 ${PELK_MAIN_SOURCES})
else()
  add_executable(pelk_subprocess ${PELK_MAIN_SOURCES})
endif()
pelk_cef_client(pelk_subprocess)
target_link_libraries(pelk_subprocess PRIVATE pelk_core)
set_target_properties(pelk_subprocess PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
pelk_warnings(pelk_subprocess)
if(MINGW)
  # The Unicode entry point wWinMain.
  target_link_options(pelk_subprocess PRIVATE -municode)
elseif(OS_WINDOWS)
  # The manifest is embedded through app/pelk_subprocess.rc, so the linker
  # must not add one of its own.
  set_property(TARGET pelk_subprocess APPEND_STRING PROPERTY LINK_FLAGS " /MANIFEST:NO")
endif()

if(NOT PELK_STANDIN)
  # The runtime files go beside the executable, where a sub-process finds them.
  COPY_FILES(pelk_subprocess "${CEF_BINARY_FILES}" "${CEF_BINARY_DIR}" "${CEF_TARGET_OUT_DIR}")
  COPY_FILES(pelk_subprocess "${CEF_RESOURCE_FILES}" "${CEF_RESOURCE_DIR}" "${CEF_TARGET_OUT_DIR}")
endif()
