# What `cmake --install` puts where, by component:
#   pelk_subprocess   the product executable, at the prefix itself: for a
#                     host's own CEF, the prefix is the folder of CEF's
#                     runtime files (libcef beside the executable)
#   hostsim           a bundle in <prefix>/bin: hostsim, pelk_subprocess,
#                     the stand-in's libcef and, on Linux, libnode; each finds
#                     the others beside itself ($ORIGIN), so that the bundle
#                     runs from wherever it is moved
# (The host kit's own component, pelk_hostkit, is in hostkit/.)
install(TARGETS pelk_subprocess RUNTIME DESTINATION . COMPONENT pelk_subprocess)

if(PELK_STANDIN)
  install(TARGETS hostsim pelk_subprocess RUNTIME DESTINATION bin COMPONENT hostsim)
  install(TARGETS cef LIBRARY DESTINATION bin COMPONENT hostsim
                      RUNTIME DESTINATION bin COMPONENT hostsim)
  if(LIBNODE_LIBRARY)
    # The file itself (libnode.so.108, the name libcef asks for), not the
    # development link to it.
    get_filename_component(_libnode "${LIBNODE_LIBRARY}" REALPATH)
    install(FILES "${_libnode}" DESTINATION bin COMPONENT hostsim)
  endif()
endif()
