# Paths of this checkout and its build that tests and tools need at run time. They go into a header
# generated in the build folder, not onto the compile line: ccache hashes the compile line whole,
# so a path there would keep another checkout from every object of the target.
#
# velmora_path_header(<target> <PUBLIC|PRIVATE> <header> NAME VALUE [NAME VALUE...]): the header
# defines each NAME as the text VALUE (generator expressions allowed); the target, and with PUBLIC
# its users, find it by its file name.
function(velmora_path_header target scope header)
  set(content "#pragma once\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    string(APPEND content "#define ${name} \"${value}\"\n")
  endwhile()
  set(dir ${CMAKE_BINARY_DIR}/generated/paths/${target})
  file(GENERATE OUTPUT ${dir}/${header} CONTENT "${content}")
  target_include_directories(${target} ${scope} ${dir})
endfunction()
