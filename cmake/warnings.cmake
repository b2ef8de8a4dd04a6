# pelk_warnings(target): the project's warning set.
function(pelk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
