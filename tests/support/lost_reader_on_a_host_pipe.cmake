# The Windows program under Wine (EMULATOR) writing into a pipe of the build
# machine, as in `wine cropcost.exe < in | head -c 100`, whose reader goes
# away: it must exit with status 1 and say "Broken pipe" every time. PROGRAM
# is the program; WORK_DIR takes the input and what the program writes.
#
# Such a pipe is not one the Windows tests can make: theirs are Wine's own
# pipes, which fail a write outright. Here a write the reader leaves half-way
# through succeeds with a short count, which msvcrt's _write under Wine turns
# into EINVAL. A reader that reads nothing and leaves after a second provokes
# that whenever the program has filled the pipe by then (20 runs in 20 with
# a build that wrote through _write); `head -c 100`, the pipeline as a user
# types it, in about every other run. Both must see a broken pipe every time.
file(WRITE "${WORK_DIR}/lost_reader_input.txt" "2000000000 0 0\n")  # two billion prompts owed
find_program(HEAD head REQUIRED)
set(readers "${CMAKE_COMMAND}|-E|sleep|1" "${HEAD}|-c|100")  # each a command, | between its words
set(runs_each 5)
set(newline "\r\n")  # standard error is a text stream of the C runtime
string(HEX "cropcost: write error: Broken pipe${newline}" expected_bytes)
foreach(reader IN LISTS readers)
  string(REPLACE "|" ";" reader "${reader}")
  foreach(run RANGE 1 ${runs_each})
    execute_process(
      COMMAND ${EMULATOR} "${PROGRAM}"
      COMMAND ${reader}
      INPUT_FILE "${WORK_DIR}/lost_reader_input.txt"
      OUTPUT_QUIET
      ERROR_FILE "${WORK_DIR}/lost_reader_errors.txt"
      RESULTS_VARIABLE statuses
      TIMEOUT 60)  # a hang detector: the program must stop by itself
    list(GET statuses 0 status)
    # Compared as bytes: file(READ) as text drops the CR of a CRLF.
    file(READ "${WORK_DIR}/lost_reader_errors.txt" error_bytes HEX)
    if(NOT status STREQUAL "1" OR NOT error_bytes STREQUAL expected_bytes)
      file(READ "${WORK_DIR}/lost_reader_errors.txt" errors)
      # A plain message keeps the text as it is; FATAL_ERROR would reflow it.
      message("stderr:\n${errors}")
      message(FATAL_ERROR "run ${run} with reader [${reader}]: exit status ${status} and the message above; "
                          "expected status 1 and a broken pipe")
    endif()
  endforeach()
endforeach()
