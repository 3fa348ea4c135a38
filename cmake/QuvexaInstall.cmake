# quvexa_install_beside_database(TARGET)
#
# Installs a program that reads sfzq6.mdb from its own directory into
# QUVEXA_INSTALL_PROGRAMDIR, beside the database, and puts a relative symbolic
# link of the same name in the binary directory. The program resolves its
# directory through the link (on Linux applicationDirPath() follows
# /proc/self/exe), and the relative link keeps an unpacked or relocated tree
# working as a whole.
function(quvexa_install_beside_database target)
  install(TARGETS ${target} RUNTIME DESTINATION ${QUVEXA_INSTALL_PROGRAMDIR})
  # On Windows the programs are in one folder already, with no link.
  if(WIN32)
    return()
  endif()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  file(RELATIVE_PATH link_target
       /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${QUVEXA_INSTALL_PROGRAMDIR}/${output_name})
  set(link_dir ${CMAKE_BINARY_DIR}/install-links)
  file(MAKE_DIRECTORY ${link_dir})
  file(CREATE_LINK ${link_target} ${link_dir}/${output_name} SYMBOLIC)
  install(FILES ${link_dir}/${output_name} DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The package test expects the file in the program directory and the link.
  set_property(GLOBAL APPEND PROPERTY QUVEXA_PROGRAMS_BESIDE_DATABASE ${output_name})
endfunction()
