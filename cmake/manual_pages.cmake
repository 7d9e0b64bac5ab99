# The manual pages carry the project's version and the build's date (or
# SOURCE_DATE_EPOCH's, for reproducible builds), in the ISO form that man and
# mandoc both read. Installed gzipped, as Debian wants them.
string(TIMESTAMP QUARROW_MAN_DATE "%Y-%m-%d" UTC)
set(QUARROW_MANUAL_PAGES)
foreach(page quarrow vdk)
  set(page_file ${PROJECT_BINARY_DIR}/docs/${page}.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.1.in ${page_file} @ONLY)
  add_custom_command(OUTPUT ${page_file}.gz
                     COMMAND gzip -9n -c ${page_file} > ${page_file}.gz
                     DEPENDS ${page_file} VERBATIM)
  list(APPEND QUARROW_MANUAL_PAGES ${page_file}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${QUARROW_MANUAL_PAGES})
install(FILES ${QUARROW_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
