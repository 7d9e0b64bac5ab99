# cmake -DBUILD_DIR=... -DPREFIX=... -DLIBDIR=... [-DSOURCE_DIR=... -DCXX=... -DCXX_FLAGS=... -DLINK_FLAGS=...] -P install_check.cmake
# Installs into a scratch prefix, checks what lands there, and builds the example
# program against the installed library twice: with find_package and with pkg-config.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
include(GNUInstallDirs)
set(CMAKE_INSTALL_LIBDIR ${LIBDIR})  # the build's own (a multiarch folder on Debian)
foreach(file ${CMAKE_INSTALL_BINDIR}/quarrow ${CMAKE_INSTALL_BINDIR}/vdk
             ${CMAKE_INSTALL_MANDIR}/man1/quarrow.1.gz ${CMAKE_INSTALL_MANDIR}/man1/vdk.1.gz
             ${CMAKE_INSTALL_INCLUDEDIR}/quarrow/quarrow.h ${CMAKE_INSTALL_LIBDIR}/libquarrow.a
             ${CMAKE_INSTALL_LIBDIR}/cmake/quarrow/quarrowConfig.cmake ${CMAKE_INSTALL_LIBDIR}/pkgconfig/quarrow.pc
             ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vdk)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completion_check.sh
                        ${PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vdk RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed bash completion does not complete as it should")
endif()
# The Python module, where it was built: Debian's interpreter imports it from the
# folder it looks in below such a prefix.
if(PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/lib/python${PYTHON_VERSION}/dist-packages
                          PYTHONDONTWRITEBYTECODE=1 ${PYTHON} -c "import quarrow; print(quarrow.__file__)"
                  RESULT_VARIABLE result OUTPUT_VARIABLE imported OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT imported MATCHES "^${PREFIX}/")
    message(FATAL_ERROR "the installed Python module does not import from ${PREFIX}: ${imported}")
  endif()
endif()
if(NOT SOURCE_DIR)
  return()
endif()

function(run_and_check what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(example ${SOURCE_DIR}/examples/list_entries.cpp)
set(consumer ${PREFIX}/consumer)
run_and_check("configuring the consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${consumer}
              -DCMAKE_PREFIX_PATH=${PREFIX} -DEXAMPLE_SOURCE=${example} -DCMAKE_CXX_COMPILER=${CXX}
              "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run_and_check("building the consumer" ${CMAKE_COMMAND} --build ${consumer})

set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig)
run_and_check("pkg-config" pkg-config --cflags --libs quarrow)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS} ${flags} ${LINK_FLAGS}")
run_and_check("building with pkg-config" ${CXX} ${example} ${flags} -o ${PREFIX}/list_entries_pc)

foreach(program ${consumer}/list_entries ${PREFIX}/list_entries_pc)
  run_and_check("${program}" ${program} ${SOURCE_DIR}/examples/sample.vdk ${SOURCE_DIR}/examples/Retail.txt)
  if(NOT out MATCHES "^pc-retail archive, [0-9]+ entries" OR NOT out MATCHES "  lz  ")
    message(FATAL_ERROR "${program} printed:\n${out}")
  endif()
endforeach()
