# PELK_SANITIZE: a sanitizer build of everything (product, wrapper, stand-in,
# tests), e.g. -DPELK_SANITIZE=address,undefined or -DPELK_SANITIZE=thread.
# tools/test-sanitizers.sh runs the Linux suite this way.
set(PELK_SANITIZE "" CACHE STRING "Sanitizers to build with (GCC/Clang -fsanitize=)")
if(PELK_SANITIZE)
  add_compile_options(-fsanitize=${PELK_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PELK_SANITIZE})
  # GCC's flow warnings see false overflows in sanitizer-instrumented code
  # (CEF's wrapper among it, compiled with -Werror).
  add_compile_options(-Wno-array-bounds -Wno-stringop-overflow)
  # UBSan's vptr check needs RTTI, which CEF's flags turn off.
  if(PELK_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=vptr)
    add_link_options(-fno-sanitize=vptr)
  endif()
endif()
