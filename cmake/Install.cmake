# Installation. The prefix is the host's folder:
#   <prefix>/TickSieve/          the program, its help pages and Readme.htm; the scan library
#                                SIEVES is written here at the first save when the folder can be
#                                written, else into the user's data folder
#   <prefix>/broker-standin      the stand-in host (its demo database goes into <prefix>/Data, or
#                                the user's data folder)
#   <prefix>/broker-standin-cli  the host's command-line runner
#   <prefix>/Formulas/           the host's formula folder, where a run writes its formula file
#   <prefix>/bin/                the launcher ticksieve (host first, then TickSieve) and links to
#                                the host's programs
#   <prefix>/share/applications, <prefix>/share/icons/hicolor, <prefix>/share/man/man1
#                                desktop entries, icons and manual pages
# TickSieve finds the host's folder as the parent of its own folder, so the folder name and
# the places beside it are fixed; only the prefix moves.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND UNIX)
    set(CMAKE_INSTALL_PREFIX /opt/ticksieve CACHE PATH "Installation folder (the host's folder)" FORCE)
endif()
set(TICKSIEVE_PACKAGE_PREFIX /opt/ticksieve)

# Commands relative to the prefix, for the links in bin/ (those not in bin/ already) and in the package.
set(TICKSIEVE_INSTALLED_PROGRAMS)
# Files under share/, for the package's links from /usr/share.
set(TICKSIEVE_INSTALLED_SHARE_FILES)

if(TARGET ticksieve)
    install(TARGETS ticksieve RUNTIME DESTINATION TickSieve)
    install(DIRECTORY ${TICKSIEVE_PROGRAM_DIR}/help DESTINATION TickSieve)
    install(FILES ${TICKSIEVE_PROGRAM_DIR}/Readme.htm DESTINATION TickSieve)
    if(UNIX AND NOT APPLE)
        # The command and the menu entry start the host when none runs, then the program.
        install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/ticksieve-launcher.sh DESTINATION bin RENAME ticksieve)
        list(APPEND TICKSIEVE_INSTALLED_PROGRAMS bin/ticksieve)
    endif()
endif()
if(TARGET broker-standin)
    install(TARGETS broker-standin RUNTIME DESTINATION .)
    install(DIRECTORY DESTINATION Formulas)
    list(APPEND TICKSIEVE_INSTALLED_PROGRAMS broker-standin)
endif()
if(TARGET broker-standin-cli)
    install(TARGETS broker-standin-cli RUNTIME DESTINATION .)
    list(APPEND TICKSIEVE_INSTALLED_PROGRAMS broker-standin-cli)
endif()

if(UNIX AND NOT APPLE)
    # Relative links, so that the installation can move as one folder.
    set(ticksieve_link_dir ${CMAKE_BINARY_DIR}/install-links)
    file(MAKE_DIRECTORY ${ticksieve_link_dir})
    foreach(program IN LISTS TICKSIEVE_INSTALLED_PROGRAMS)
        if(program MATCHES "^bin/")
            continue()
        endif()
        get_filename_component(name ${program} NAME)
        file(CREATE_LINK ../${program} ${ticksieve_link_dir}/${name} SYMBOLIC)
        install(FILES ${ticksieve_link_dir}/${name} DESTINATION bin)
    endforeach()

    # Manual pages, compressed as the manual reader expects them.
    find_program(TICKSIEVE_GZIP gzip)
    set(ticksieve_man_dir ${CMAKE_BINARY_DIR}/install-man)
    file(MAKE_DIRECTORY ${ticksieve_man_dir})
    foreach(page ticksieve broker-standin broker-standin-cli)
        set(source ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1)
        if(TICKSIEVE_GZIP)
            add_custom_command(OUTPUT ${ticksieve_man_dir}/${page}.1.gz
                               COMMAND ${TICKSIEVE_GZIP} -9 -n -c ${source} > ${ticksieve_man_dir}/${page}.1.gz
                               DEPENDS ${source} VERBATIM)
            list(APPEND ticksieve_man_pages ${ticksieve_man_dir}/${page}.1.gz)
        else()
            list(APPEND ticksieve_man_pages ${source})
        endif()
    endforeach()
    # The package's changelog, compressed the same way.
    set(ticksieve_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
    if(TICKSIEVE_GZIP)
        add_custom_command(OUTPUT ${ticksieve_man_dir}/changelog.gz
                           COMMAND ${TICKSIEVE_GZIP} -9 -n -c ${ticksieve_changelog} > ${ticksieve_man_dir}/changelog.gz
                           DEPENDS ${ticksieve_changelog} VERBATIM)
        set(ticksieve_changelog ${ticksieve_man_dir}/changelog.gz)
    endif()
    add_custom_target(ticksieve_man_pages ALL DEPENDS ${ticksieve_man_pages} ${ticksieve_changelog})
    install(FILES ${ticksieve_man_pages} DESTINATION share/man/man1)
    # Read by the package (packaging/SystemLinks.cmake): the system's own copies of these files.
    set(TICKSIEVE_PACKAGE_MAN_PAGES ${ticksieve_man_pages})
    set(TICKSIEVE_PACKAGE_DOCS ${PROJECT_SOURCE_DIR}/packaging/copyright ${ticksieve_changelog})

    set(ticksieve_desktop_entries)
    set(ticksieve_icons)
    if(TARGET ticksieve)
        list(APPEND ticksieve_desktop_entries ticksieve=bin/ticksieve)
        list(APPEND ticksieve_icons ticksieve)
    endif()
    if(TARGET broker-standin)
        list(APPEND ticksieve_desktop_entries broker-standin=broker-standin)
        list(APPEND ticksieve_icons ticksieve-standin)
    endif()
    set(ticksieve_packaging ${PROJECT_SOURCE_DIR}/packaging)
    foreach(icon IN LISTS ticksieve_icons)
        install(FILES ${ticksieve_packaging}/icons/${icon}.svg DESTINATION share/icons/hicolor/scalable/apps)
        list(APPEND TICKSIEVE_INSTALLED_SHARE_FILES icons/hicolor/scalable/apps/${icon}.svg)
        foreach(size 48 128 256)
            install(FILES ${ticksieve_packaging}/icons/${icon}-${size}.png
                    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${icon}.png)
            list(APPEND TICKSIEVE_INSTALLED_SHARE_FILES icons/hicolor/${size}x${size}/apps/${icon}.png)
        endforeach()
    endforeach()
    foreach(entry IN LISTS ticksieve_desktop_entries)
        string(REGEX REPLACE "=.*" "" name "${entry}")
        list(APPEND TICKSIEVE_INSTALLED_SHARE_FILES applications/${name}.desktop)
    endforeach()
    if(ticksieve_desktop_entries)
        # The entries name the installed programs by their full path, known only at install time.
        install(CODE "
            set(TICKSIEVE_DESKTOP_TEMPLATE_DIR \"${ticksieve_packaging}\")
            set(TICKSIEVE_DESKTOP_WORK_DIR \"${CMAKE_BINARY_DIR}/install-desktop\")
            set(TICKSIEVE_DESKTOP_ENTRIES \"${ticksieve_desktop_entries}\")
            include(\"${ticksieve_packaging}/DesktopEntries.cmake\")
        ")
    endif()

    include(${ticksieve_packaging}/Package.cmake)
endif()
