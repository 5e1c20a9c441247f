# Cross build of the toolkit-free parts for 64-bit Windows with mingw-w64 (tests/windows
# configured on its own). The programs are linked statically, so they run without the
# compiler's DLLs.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compiler.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 7 and later.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
