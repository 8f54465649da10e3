# Builds the cases of message_mismatch.cpp in BUILD_DIR: the fitting calls
# (case 0) must build, and each call whose arguments do not fit its catalog
# text (cases 1 to LAST) must fail with the formatters' own complaint.
set(complaint "the_arguments_do_not_fit_the_catalog_text")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target message_mismatch_0
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fitting calls do not build:\n${out}")
endif()
foreach(case RANGE 1 ${LAST})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target message_mismatch_${case}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "case ${case} of message_mismatch.cpp builds, but its arguments do not fit")
  endif()
  string(FIND "${out}" "${complaint}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "case ${case} of message_mismatch.cpp fails for another reason:\n${out}")
  endif()
endforeach()
message(STATUS "every mismatch refused, cases 1 to ${LAST}")
