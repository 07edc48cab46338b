# Starts (ACTION=start) or stops (ACTION=stop) one wineserver for a whole
# test run under Wine. Every test is a Wine process of its own; without a
# server kept alive, each waits one to three seconds for a new one.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# The server runs on in the background with the descriptors it was given:
# a log file, never a pipe that this script would wait on to close.
set(log "${PREFIX}.log")
if(ACTION STREQUAL "start")
  # A server already running (one that a test discovery started, say) ends
  # with its last client, and --persistent changes nothing while it runs:
  # stop it, then start the one that stays.
  execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_FILE "${log}" ERROR_FILE "${log}")
  execute_process(COMMAND "${WINESERVER}" --wait OUTPUT_FILE "${log}" ERROR_FILE "${log}")
  file(MAKE_DIRECTORY "${PREFIX}")  # wineserver will not start without it
  execute_process(COMMAND "${WINESERVER}" --persistent OUTPUT_FILE "${log}" ERROR_FILE "${log}")
  # Makes the prefix on the first run (about ten seconds), else returns at once.
  execute_process(COMMAND "${WINE}" wineboot --init RESULT_VARIABLE booted OUTPUT_FILE "${log}" ERROR_FILE "${log}")
  if(NOT booted EQUAL 0)
    message(FATAL_ERROR "wineboot failed (${booted}); see ${log}")
  endif()
else()
  execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_FILE "${log}" ERROR_FILE "${log}")
endif()
