# The mingw-w64 compilers for 64-bit Windows (Debian: g++-mingw-w64-x86-64-posix), shared by the
# toolchain files beside this one. Tests run under wine when it is there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TICKSIEVE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TICKSIEVE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TICKSIEVE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TICKSIEVE_MINGW_PREFIX}-windres)

# Libraries for Windows come from the compiler's root and the folders CMAKE_PREFIX_PATH names
# (Qt for Windows), never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${TICKSIEVE_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TICKSIEVE_WINE NAMES wine wine64)
if(TICKSIEVE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TICKSIEVE_WINE})
endif()
