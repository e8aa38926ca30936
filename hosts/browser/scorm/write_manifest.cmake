# Writes one package's imsmanifest.xml from its template, with the pass mark
# where one is given (MASTERY: a percentage 0-100, or empty for none).
#   cmake -DTEMPLATE=imsmanifest12.xml.in -DOUTPUT=imsmanifest.xml -DVERSION=1.0.0 -DMASTERY=80 -P write_manifest.cmake
if(NOT MASTERY STREQUAL "" AND NOT MASTERY MATCHES "^(100|[1-9]?[0-9])$")
  message(FATAL_ERROR "the mastery score is a whole percentage from 0 to 100, not \"${MASTERY}\"")
endif()
set(indent "\n        ")
if(MASTERY STREQUAL "")
  set(MASTERY "")
elseif(TEMPLATE MATCHES "12\\.xml\\.in$")
  # 1.2's platform gives it to the page as cmi.student_data.mastery_score.
  set(MASTERY "${indent}<adlcp:masteryscore>${MASTERY}</adlcp:masteryscore>")
else()
  # 2004's takes the primary objective's measure as cmi.scaled_passing_score, from -1 to 1.
  if(MASTERY STREQUAL "100")
    set(measure "1.00")
  else()
    string(REGEX REPLACE "^([0-9])$" "0\\1" measure "${MASTERY}")
    set(measure "0.${measure}")
  endif()
  set(MASTERY "${indent}<imsss:sequencing>${indent}  <imsss:objectives>${indent}    <imsss:primaryObjective objectiveID=\"debit-credit-score\" satisfiedByMeasure=\"true\">${indent}      <imsss:minNormalizedMeasure>${measure}</imsss:minNormalizedMeasure>${indent}    </imsss:primaryObjective>${indent}  </imsss:objectives>${indent}</imsss:sequencing>")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
