# Starts (ACTION=start) or stops (ACTION=stop) one wineserver for a whole
# test run under Wine. Every test is a Wine process of its own; without a
# server kept alive, each waits one to three seconds for a new one.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
if(ACTION STREQUAL "start")
  # Makes the prefix on the first run (about ten seconds), else returns at once.
  execute_process(COMMAND "${WINE}" wineboot --init RESULT_VARIABLE booted)
  if(NOT booted EQUAL 0)
    message(FATAL_ERROR "wineboot failed: ${booted}")
  endif()
  # The server wineboot started, or a new one, stays until it is stopped.
  execute_process(COMMAND "${WINESERVER}" --persistent)
else()
  execute_process(COMMAND "${WINESERVER}" --kill)
endif()
