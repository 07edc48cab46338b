# Checks what install_fresh.cmake put under PREFIX: exactly the program
# (PROGRAM) and its documentation (DOC, a copy of SOURCE_DOC), and that the
# installed program runs a whole dialogue. EMULATOR, when set, runs it (Wine
# for a Windows build); LINE_END (LF or CRLF) is the line end its text output uses.
set(program "${PREFIX}/${PROGRAM}")
if(LINE_END STREQUAL "CRLF")
  set(newline "\r\n")
else()
  set(newline "\n")
endif()

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected "${PROGRAM}" "${DOC}")
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files: [${installed}], expected: [${expected}]")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DOC}" "${PREFIX}/${DOC}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${PREFIX}/${DOC} is not a copy of ${SOURCE_DOC}")
endif()

file(WRITE "${WORK_DIR}/input.txt" "2 10 20\n3 a\n2 b\n")
execute_process(
  COMMAND ${EMULATOR} "${program}"
  INPUT_FILE "${WORK_DIR}/input.txt"
  OUTPUT_FILE "${WORK_DIR}/output.txt"
  ERROR_FILE "${WORK_DIR}/errors.txt"
  RESULT_VARIABLE status)
# Compared as bytes: OUTPUT_VARIABLE and file(READ) as text both drop the CR
# of a CRLF.
file(READ "${WORK_DIR}/output.txt" output_bytes HEX)
file(READ "${WORK_DIR}/errors.txt" error_bytes HEX)
set(expected_output
    "enter num of crops, and pre and prepre rain${newline}"
    "enter size and kind (a=apple,b=banana) of crop no. 1${newline}"
    "enter size and kind (a=apple,b=banana) of crop no. 2${newline}"
    "cost=26${newline}")
string(CONCAT expected_output ${expected_output})
string(HEX "${expected_output}" expected_bytes)
if(NOT status STREQUAL "0" OR NOT output_bytes STREQUAL expected_bytes OR NOT error_bytes STREQUAL "")
  file(READ "${WORK_DIR}/output.txt" output)
  file(READ "${WORK_DIR}/errors.txt" errors)
  # A plain message keeps the text as it is; FATAL_ERROR would reflow it.
  message("stdout:\n${output}stderr:\n${errors}")
  message(FATAL_ERROR "the installed program exited with ${status} or wrote something unexpected")
endif()
