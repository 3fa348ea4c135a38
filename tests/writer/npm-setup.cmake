# Installs the JavaScript reader the writer tests compare against into the
# build tree (never into the sources), unless that version is already there.
#   cmake -DNPM=npm -DPREFIX=dir -DPACKAGE=name -DVERSION=x.y.z -P npm-setup.cmake
set(manifest ${PREFIX}/node_modules/${PACKAGE}/package.json)
if(EXISTS ${manifest})
  file(READ ${manifest} json)
  string(JSON installed ERROR_VARIABLE no_version GET "${json}" version)
  if(installed STREQUAL VERSION)
    message(STATUS "${PACKAGE} ${VERSION} already installed")
    return()
  endif()
endif()
execute_process(
  COMMAND ${NPM} install --no-save --no-package-lock --no-audit --no-fund
          --prefix ${PREFIX} ${PACKAGE}@${VERSION}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm install ${PACKAGE}@${VERSION} failed (${result})")
endif()
