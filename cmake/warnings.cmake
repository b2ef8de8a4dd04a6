# pelk_warnings(target): the project's warning set on top of whatever flags
# the target has (CEF's, for the product).
function(pelk_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()
