# The Debian package: the same layout as `cmake --install`, under /opt/ticksieve, with links from
# /usr/bin and /usr/share into it. Build it with `cpack -G DEB` in the build folder.
# Included from cmake/Install.cmake once the install rules are known.

set(CPACK_PACKAGE_NAME ticksieve)
set(CPACK_PACKAGE_VENDOR "TickSieve developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ticksieve)
set(CPACK_PACKAGING_INSTALL_PREFIX "${TICKSIEVE_PACKAGE_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "\\\\.swp$")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Builds stock screens from drop-down lists, without typing formula code.\n"
    "A screen is a list of conditions (an indicator, a comparison, a second\n"
    "indicator or a value), joined by AND and OR and grouped by brackets.\n"
    "TickSieve shows each condition as a sentence and the whole formula, and runs\n"
    "it as an exploration or a buy or sell scan in the charting host. The package\n"
    "holds TickSieve, its help pages, the stand-in charting host with its demo\n"
    "database and its command-line runner.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# The session bus carries the automation calls between TickSieve and the host; the help pages
# open in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-session-bus, xdg-utils")
# The ticksieve command asks the session bus whether a host answers.
set(ticksieve_package_tools "dbus-bin")

# The maintainer is whoever builds the package, as git knows them.
find_package(Git QUIET)
set(ticksieve_maintainer_name "")
set(ticksieve_maintainer_mail "")
if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ticksieve_maintainer_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ticksieve_maintainer_mail OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT ticksieve_maintainer_name)
    set(ticksieve_maintainer_name "TickSieve developers")
endif()
if(ticksieve_maintainer_mail)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ticksieve_maintainer_name} <${ticksieve_maintainer_mail}>")
else()
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ticksieve_maintainer_name}")
endif()

# Library dependencies are read off the programs when the Debian tool for it is there; else
# they are the packages this build links against on Debian 12.
find_program(TICKSIEVE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TICKSIEVE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4), "
        "libsqlite3-0, libxcb1, libstdc++6, libc6")
    if(TARGET Qt6::Charts)
        list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6charts6 (>= 6.4)")
    endif()
    string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${ticksieve_package_tools}")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ticksieve_package_tools}")
endif()

# Read by SystemLinks.cmake inside CPack.
set(CPACK_TICKSIEVE_PROGRAMS ${TICKSIEVE_INSTALLED_PROGRAMS})
set(CPACK_TICKSIEVE_SHARE_FILES ${TICKSIEVE_INSTALLED_SHARE_FILES})
set(CPACK_TICKSIEVE_MAN_PAGES ${TICKSIEVE_PACKAGE_MAN_PAGES})
set(CPACK_TICKSIEVE_DOCS ${TICKSIEVE_PACKAGE_DOCS})
set(CPACK_INSTALL_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/SystemLinks.cmake")

include(CPack)
