# The example host application: a CEF browser process linked against libcef
# (the stand-in in this project's build), with pelk_subprocess as its
# sub-process executable and page.html beside it.
if(WIN32)
  set(_platform host_platform_win.cc)
else()
  set(_platform host_platform_posix.cc)
endif()
add_executable(pelk_example_host
  ${CMAKE_CURRENT_LIST_DIR}/main.cc
  ${CMAKE_CURRENT_LIST_DIR}/example_host.cc
  ${CMAKE_CURRENT_LIST_DIR}/value_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/${_platform})
# The example's library first: mingw's linker reads libraries once, in order,
# so the wrapper that it needs must come before libcef again.
target_link_libraries(pelk_example_host PRIVATE pelk_host_integration)
pelk_cef_client(pelk_example_host)
pelk_warnings(pelk_example_host)
add_dependencies(pelk_example_host pelk_subprocess)
add_custom_command(TARGET pelk_example_host POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_CURRENT_LIST_DIR}/page.html
          $<TARGET_FILE_DIR:pelk_example_host>/page.html
  VERBATIM)
