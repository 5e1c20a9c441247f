# Runs at install time (from the install rules): writes the desktop entries with the paths of the
# installed programs and installs them into <prefix>/share/applications.
# Expects TICKSIEVE_DESKTOP_TEMPLATE_DIR, TICKSIEVE_DESKTOP_WORK_DIR and TICKSIEVE_DESKTOP_ENTRIES
# (a list of name=program pairs, the program relative to the prefix).

cmake_policy(VERSION 3.25)

# The Exec key of a desktop entry: a plain path as it is, any other path quoted with the
# characters that are special inside quotes escaped, then the string escapes of the file applied.
function(ticksieve_desktop_exec path out)
    if(path MATCHES "[\n\r]")
        message(FATAL_ERROR "An installation path with a line break cannot be written into a desktop entry.")
    endif()
    if(path MATCHES "^[A-Za-z0-9/._+-]+$")
        set(exec "${path}")
    else()
        set(exec "${path}")
        string(REPLACE "\\" "\\\\" exec "${exec}")
        string(REPLACE "\"" "\\\"" exec "${exec}")
        string(REPLACE "`" "\\`" exec "${exec}")
        string(REPLACE "$" "\\$" exec "${exec}")
        set(exec "\"${exec}\"")
        string(REPLACE "\\" "\\\\" exec "${exec}")
    endif()
    string(REPLACE "%" "%%" exec "${exec}")
    set(${out} "${exec}" PARENT_SCOPE)
endfunction()

get_filename_component(ticksieve_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(ticksieve_entry_files)
foreach(entry IN LISTS TICKSIEVE_DESKTOP_ENTRIES)
    string(FIND "${entry}" "=" equals)
    string(SUBSTRING "${entry}" 0 ${equals} name)
    math(EXPR after "${equals} + 1")
    string(SUBSTRING "${entry}" ${after} -1 program)
    ticksieve_desktop_exec("${ticksieve_prefix}/${program}" TICKSIEVE_DESKTOP_EXEC)
    configure_file("${TICKSIEVE_DESKTOP_TEMPLATE_DIR}/${name}.desktop.in"
                   "${TICKSIEVE_DESKTOP_WORK_DIR}/${name}.desktop" @ONLY)
    list(APPEND ticksieve_entry_files "${TICKSIEVE_DESKTOP_WORK_DIR}/${name}.desktop")
endforeach()
file(INSTALL DESTINATION "${ticksieve_prefix}/share/applications" TYPE FILE FILES ${ticksieve_entry_files})
