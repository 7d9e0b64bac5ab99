# Packages: on Linux Debian packages, split the way Debian splits such projects
# (quarrow: the programs; libquarrow-dev: the library for other programs;
# python3-quarrow: the Python module, where it is built); for the Windows build
# a ZIP of the programs.
set(QUARROW_PACKAGE_MAINTAINER "quarrow maintainers <maintainers@users.noreply.c-seed-1b97e7c5.example>"
    CACHE STRING "The packages' maintainer, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME quarrow)
set(CPACK_PACKAGE_VENDOR "the quarrow developers")
set(CPACK_PACKAGE_CONTACT "${QUARROW_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "extract, check and pack Valdrekka data archives")
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows-usage.txt DESTINATION . RENAME USAGE.txt COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT programs)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME quarrow-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

# Each package's /usr/share/doc folder: the machine-readable copyright file and
# the changelog, gzipped without a timestamp.
string(TIMESTAMP QUARROW_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
# The copyright file's licence text is LICENSE's, below its copyright line, in the
# format's form: each line indented by one space, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE QUARROW_LICENSE_TEXT)
string(REGEX REPLACE "^.*Copyright \\(c\\)[^\n]*\n\n" "" QUARROW_LICENSE_TEXT "${QUARROW_LICENSE_TEXT}")
string(STRIP "${QUARROW_LICENSE_TEXT}" QUARROW_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" QUARROW_LICENSE_TEXT "${QUARROW_LICENSE_TEXT}")
string(REPLACE "\n" "\n " QUARROW_LICENSE_TEXT " ${QUARROW_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
set(quarrow_packages programs:quarrow development:libquarrow-dev)
if(QUARROW_PYTHON_MODULE)
  list(APPEND quarrow_packages python:python3-quarrow)
endif()
foreach(component_package ${quarrow_packages})
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Installed into a staging DESTDIR under the real prefix, so that quarrow.pc and
# the CMake package name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Each package's description below is its summary line, then the long text.
set(CPACK_COMPONENTS_ALL programs development)
if(QUARROW_PYTHON_MODULE)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARROW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME quarrow)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# vdk mount needs fusermount3 to mount as a user and to unmount; everything else
# works without it, so it is recommended, not required.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS fuse3)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "extract, check and pack Valdrekka data archives
quarrow unpacks the data archive (.vdk) of the game Valdrekka in all five of
its editions (prerelease demo, PC shareware, PC retail, Mac shareware, Mac
retail), writing every entry into a folder named after the archive, with the
console dialogue of the original extractor.
.
vdk is the archive tool for modders, archivists and scripts: it lists, tests,
writes single entries to standard output, extracts selected entries safely
and packs folders into archives that quarrow extracts again, with patterns,
JSON output and meaningful exit statuses.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquarrow-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "library for reading and writing Valdrekka data archives
libquarrow opens the data archives (.vdk) of the game Valdrekka in all their
editions, reads their tables, names their entries and gives each entry's
bytes exactly as a full extraction writes them, in any order, damaged
archives included; it also writes archives and extracts entries safely into
a folder.
.
This package holds the static library, its C++ headers, a CMake package
(find_package(quarrow)) and a pkg-config file.")

if(QUARROW_PYTHON_MODULE)
  # The native part is built for this interpreter's version alone.
  string(REGEX REPLACE "^[0-9]+\\." "" quarrow_python_minor "${QUARROW_PYTHON_VERSION}")
  math(EXPR quarrow_python_next "${quarrow_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quarrow)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${QUARROW_PYTHON_VERSION}~), python3 (<< 3.${quarrow_python_next})")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module for Valdrekka data archives
This module opens the data archives (.vdk) of the game Valdrekka the way
zipfile opens ZIP archives: VdkFile lists, reads, streams, checks and
extracts entries (safely, below the folder given) and writes archives,
byte for byte as vdk pack writes them; python3 -m quarrow lists, tests,
extracts and packs from the command line.")
endif()

include(CPack)
