# Runs inside CPack before the project is installed into the package tree ($ENV{DESTDIR}):
# links from the system's program, desktop-entry and icon folders into the installation
# under the packaging prefix, so that the commands are on the PATH and in the desktop's menus,
# and the system's own copies of the manual pages, the copyright file and the changelog.
cmake_policy(VERSION 3.25)
set(ticksieve_root "$ENV{DESTDIR}")
if(NOT ticksieve_root)
    message(FATAL_ERROR "SystemLinks.cmake is run by CPack with DESTDIR set to the package tree.")
endif()
set(ticksieve_prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")

cmake_policy(VERSION 3.25)

function(ticksieve_system_link target link)
    get_filename_component(folder "${ticksieve_root}${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${target}" "${ticksieve_root}${link}" SYMBOLIC)
endfunction()

foreach(program IN LISTS CPACK_TICKSIEVE_PROGRAMS)
    get_filename_component(name "${program}" NAME)
    ticksieve_system_link("${ticksieve_prefix}/${program}" "/usr/bin/${name}")
endforeach()
foreach(file IN LISTS CPACK_TICKSIEVE_SHARE_FILES)
    ticksieve_system_link("${ticksieve_prefix}/share/${file}" "/usr/share/${file}")
endforeach()

# Files the system looks for in its own folders, as copies: the manual pages, the package's
# copyright and changelog.
# (file(INSTALL) puts DESTDIR in front of these folders itself.)
file(INSTALL DESTINATION "/usr/share/man/man1" TYPE FILE FILES ${CPACK_TICKSIEVE_MAN_PAGES})
file(INSTALL DESTINATION "/usr/share/doc/ticksieve" TYPE FILE FILES ${CPACK_TICKSIEVE_DOCS})
