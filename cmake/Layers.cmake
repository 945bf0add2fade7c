# nimbral_layer(NAME DIR [GLOB_EXCLUDE regex]) creates a static library from every
# .cc file directly inside DIR. Callers add their own dependencies.
function(nimbral_layer name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cc)
  if(ARGN)
    list(FILTER _srcs EXCLUDE REGEX "${ARGN}")
  endif()
  if(NOT _srcs)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cc)
    file(WRITE ${_stub} "// empty layer\n")
    set(_srcs ${_stub})
  endif()
  add_library(${name} STATIC ${_srcs})
endfunction()
