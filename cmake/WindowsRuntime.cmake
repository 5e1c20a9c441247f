# The DLLs TickSieve needs beside it on Windows (mingw-w64 builds; MSVC builds use windeployqt):
# Qt's libraries and plugins and the compiler's run-time, copied into the staged program folder
# with the program and installed with it.
if(NOT WIN32 OR NOT MINGW OR NOT TARGET ticksieve)
    return()
endif()

get_target_property(ticksieve_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT ticksieve_qt_core_dll)
    get_target_property(ticksieve_qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(ticksieve_qt_bin "${ticksieve_qt_core_dll}" DIRECTORY)
get_filename_component(ticksieve_qt_plugins "${ticksieve_qt_bin}/../plugins" ABSOLUTE)

set(ticksieve_runtime_dlls)
foreach(module Core Gui Widgets)
    list(APPEND ticksieve_runtime_dlls "${ticksieve_qt_bin}/Qt6${module}.dll")
endforeach()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${found}")
            # libwinpthread lives in the target's own library folder.
            find_file(found_${dll} ${dll} PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES lib bin NO_DEFAULT_PATH)
            set(found "${found_${dll}}")
        endif()
        if(NOT EXISTS "${found}")
            message(FATAL_ERROR "The compiler's ${dll} was not found")
        endif()
        list(APPEND ticksieve_runtime_dlls "${found}")
    endforeach()
endif()
set(ticksieve_runtime_plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)

set(copy_commands)
foreach(dll IN LISTS ticksieve_runtime_dlls)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${TICKSIEVE_PROGRAM_DIR})
endforeach()
foreach(plugin IN LISTS ticksieve_runtime_plugins)
    get_filename_component(folder ${plugin} DIRECTORY)
    list(APPEND copy_commands
         COMMAND ${CMAKE_COMMAND} -E make_directory ${TICKSIEVE_PROGRAM_DIR}/${folder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ticksieve_qt_plugins}/${plugin} ${TICKSIEVE_PROGRAM_DIR}/${folder})
endforeach()
add_custom_target(ticksieve_windows_runtime ALL ${copy_commands} VERBATIM)
add_dependencies(ticksieve ticksieve_windows_runtime)

install(FILES ${ticksieve_runtime_dlls} DESTINATION TickSieve)
foreach(plugin IN LISTS ticksieve_runtime_plugins)
    get_filename_component(folder ${plugin} DIRECTORY)
    install(FILES ${ticksieve_qt_plugins}/${plugin} DESTINATION TickSieve/${folder})
endforeach()
