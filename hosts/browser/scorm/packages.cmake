# The SCORM packages: the page as the one SCO with its imsmanifest.xml at the
# root, one ZIP for SCORM 1.2 and one for 2004, next to the page.
set(DEBIT_CREDIT_MASTERY_SCORE "" CACHE STRING
  "The SCORM packages' pass mark, a percentage 0-100 (empty: none, the drill is only completed)")
if(NOT DEBIT_CREDIT_MASTERY_SCORE MATCHES "^(|100|[1-9]?[0-9])$")
  message(FATAL_ERROR "DEBIT_CREDIT_MASTERY_SCORE is a whole percentage from 0 to 100, not \"${DEBIT_CREDIT_MASTERY_SCORE}\"")
endif()

# The files carry the release's date, so that the same sources make the same ZIP.
include(${PROJECT_SOURCE_DIR}/cmake/release_date.cmake)
set(scorm_dir ${CMAKE_CURRENT_LIST_DIR})
set(scorm_zips)
foreach(scorm 12 2004)
  set(dir ${CMAKE_BINARY_DIR}/scorm${scorm})
  set(zip ${CMAKE_BINARY_DIR}/debit-credit-scorm${scorm}.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${scorm_dir}/imsmanifest${scorm}.xml.in -DOUTPUT=${dir}/imsmanifest.xml
      -DVERSION=${PROJECT_VERSION} -DMASTERY=${DEBIT_CREDIT_MASTERY_SCORE} -P ${scorm_dir}/write_manifest.cmake
    COMMAND ${NODE} ${scorm_dir}/make_zip.mjs ${zip} ${DEBIT_CREDIT_DATE}
      imsmanifest.xml=${dir}/imsmanifest.xml debit-credit.html=${page}
    DEPENDS ${page} ${scorm_dir}/imsmanifest${scorm}.xml.in ${scorm_dir}/write_manifest.cmake
      ${scorm_dir}/make_zip.mjs
    COMMENT "The SCORM ${scorm} package: debit-credit-scorm${scorm}.zip")
  list(APPEND scorm_zips ${zip})
endforeach()
add_custom_target(scorm_packages ALL DEPENDS ${scorm_zips})
