# Checks what install_fresh.cmake put under PREFIX: exactly the program and its
# uncompressed man page, and the installed program runs a whole dialogue.
set(program "${PREFIX}/${BINDIR}/cropcost")
set(page "${PREFIX}/${MANDIR}/man1/cropcost.1")

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected "${BINDIR}/cropcost" "${MANDIR}/man1/cropcost.1")
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files: [${installed}], expected: [${expected}]")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_PAGE}" "${page}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${page} is not a copy of ${SOURCE_PAGE}")
endif()

file(WRITE "${WORK_DIR}/input.txt" "2 10 20\n3 a\n2 b\n")
execute_process(
  COMMAND "${program}"
  INPUT_FILE "${WORK_DIR}/input.txt"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
set(expected_output
    "enter num of crops, and pre and prepre rain\n"
    "enter size and kind (a=apple,b=banana) of crop no. 1\n"
    "enter size and kind (a=apple,b=banana) of crop no. 2\n"
    "cost=26\n")
string(CONCAT expected_output ${expected_output})
if(NOT status STREQUAL "0" OR NOT output STREQUAL expected_output OR NOT errors STREQUAL "")
  # A plain message keeps the text as it is; FATAL_ERROR would reflow it.
  message("stdout:\n${output}stderr:\n${errors}")
  message(FATAL_ERROR "the installed program exited with ${status} or wrote something unexpected")
endif()
