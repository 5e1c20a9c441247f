# Cross build of the whole program for 64-bit Windows with mingw-w64 and a Qt built with the
# same compiler (scripts/windows-qt; pass its folder as CMAKE_PREFIX_PATH). Qt's libraries are
# DLLs, so the programs use the compiler's run-time as DLLs too (they ship beside the program);
# Qt sets the Windows version (_WIN32_WINNT) itself.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compiler.cmake)

add_compile_definitions(UNICODE _UNICODE)
