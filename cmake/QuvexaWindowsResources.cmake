# quvexa_windows_version(TARGET DESCRIPTION [ICON file.ico])
#
# On Windows, gives a program its version information (Explorer's Details
# tab) and, with ICON, its icon. Elsewhere it does nothing. The description
# is ASCII: windres reads the resource script in the ANSI code page.
function(quvexa_windows_version target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "ICON" "" ${ARGN})
  set(QUVEXA_RC_NAME ${target})
  set(QUVEXA_RC_FILENAME ${target}.exe)
  set(QUVEXA_RC_DESCRIPTION "${description}")
  set(QUVEXA_RC_ICON "")
  if(ARG_ICON)
    set(QUVEXA_RC_ICON "IDI_ICON1 ICON \"${ARG_ICON}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/versioninfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
