# Cross build for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The programs are linked statically, so they run without the compiler's DLLs; tests run
# under wine when it is there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TICKSIEVE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TICKSIEVE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TICKSIEVE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TICKSIEVE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TICKSIEVE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 7 and later.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

find_program(TICKSIEVE_WINE NAMES wine wine64)
if(TICKSIEVE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TICKSIEVE_WINE})
endif()
