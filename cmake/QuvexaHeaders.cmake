# Headers are included by their path from the repository root
# ("region/lookup/regionlookup.h"), so no two can shadow each other, and each
# library shows its users only its public headers:
#
#   quvexa_headers(<target> PUBLIC a.h ... PRIVATE b.h ...)
#
# links the public headers into one tree every user of any library sees
# (<build>/include/<dir>/a.h) and the private ones into a tree of the target's
# own (<build>/private/<target>/<dir>/b.h). A user that includes a private
# header of another library does not compile. Tests of a library's internals
# link <target>_internals, which adds the private tree.
#
# The links point at the sources, so an edited header needs no new
# configure; the trees are made afresh at each configure, so a header that
# became private does not linger in the public one.

set(QUVEXA_PUBLIC_HEADERS_DIR "${PROJECT_BINARY_DIR}/include")
set(QUVEXA_PRIVATE_HEADERS_DIR "${PROJECT_BINARY_DIR}/private")
file(REMOVE_RECURSE "${QUVEXA_PUBLIC_HEADERS_DIR}" "${QUVEXA_PRIVATE_HEADERS_DIR}")
file(MAKE_DIRECTORY "${QUVEXA_PUBLIC_HEADERS_DIR}")

function(_quvexa_link_headers tree)
  file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(header IN LISTS ARGN)
    set(link "${tree}/${dir}/${header}")
    get_filename_component(link_dir "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${link_dir}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${link}" SYMBOLIC)
  endforeach()
endfunction()

function(quvexa_headers target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  set(private_tree "${QUVEXA_PRIVATE_HEADERS_DIR}/${target}")
  _quvexa_link_headers("${QUVEXA_PUBLIC_HEADERS_DIR}" ${ARG_PUBLIC})
  _quvexa_link_headers("${private_tree}" ${ARG_PRIVATE})
  file(MAKE_DIRECTORY "${private_tree}")

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${QUVEXA_PUBLIC_HEADERS_DIR}")
    return()
  endif()
  target_sources(${target} PRIVATE ${ARG_PUBLIC} ${ARG_PRIVATE})
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${QUVEXA_PUBLIC_HEADERS_DIR}" "${private_tree}")
    return()
  endif()
  target_include_directories(${target} PUBLIC "${QUVEXA_PUBLIC_HEADERS_DIR}" PRIVATE "${private_tree}")
  if(ARG_PRIVATE)
    add_library(${target}_internals INTERFACE)
    target_include_directories(${target}_internals INTERFACE "${private_tree}")
    target_link_libraries(${target}_internals INTERFACE ${target})
  endif()
endfunction()
