# Runs a Qt Test program of the Windows build under wine (cmake -DPROGRAM=... -DEMULATOR=... -P):
# on the offscreen platform, its log written to a file beside it and shown when it ends.
set(log "${PROGRAM}.log")
file(REMOVE "${log}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" -platform offscreen -o "${log},txt" RESULT_VARIABLE result)
if(EXISTS "${log}")
    file(READ "${log}" text)
    message("${text}")
else()
    message("no log written")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
