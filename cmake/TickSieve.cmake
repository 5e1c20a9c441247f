# Shared build helpers.

add_library(ticksieve_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(ticksieve_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
elseif(MSVC)
    target_compile_options(ticksieve_warnings INTERFACE /W4)
endif()

# Google Test: the installed one, or when cross-building, the distribution's sources built with
# the cross compiler.
macro(ticksieve_find_gtest)
    if(CMAKE_CROSSCOMPILING)
        set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL)
        foreach(gtest_target gtest gtest_main gmock gmock_main)
            if(NOT TARGET GTest::${gtest_target})
                add_library(GTest::${gtest_target} ALIAS ${gtest_target})
            endif()
        endforeach()
    else()
        find_package(GTest REQUIRED)
    endif()
endmacro()

# The sanitizer build: every program and test stops at the first memory error or undefined behaviour (no
# recovery, so that a test fails instead of printing and passing).
if(TICKSIEVE_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "TICKSIEVE_SANITIZE needs GCC or Clang")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build: libFuzzer's coverage in every library, the sanitizers behind it; only the fuzz targets link
# libFuzzer's main.
if(TICKSIEVE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TICKSIEVE_FUZZ needs clang (cmake -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Every test runs against throw-away configuration and runtime folders, never the user's own.
set(TICKSIEVE_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
file(MAKE_DIRECTORY "${TICKSIEVE_TEST_HOME}/config" "${TICKSIEVE_TEST_HOME}/runtime" "${TICKSIEVE_TEST_HOME}/etc")
file(CHMOD "${TICKSIEVE_TEST_HOME}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(TICKSIEVE_TEST_ENV
    "XDG_CONFIG_HOME=${TICKSIEVE_TEST_HOME}/config"
    "XDG_CONFIG_DIRS=${TICKSIEVE_TEST_HOME}/etc"
    "XDG_RUNTIME_DIR=${TICKSIEVE_TEST_HOME}/runtime"
    "TICKSIEVE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# A test of tests/<folder> is named test_<folder>_<unit>, as its target and its CTest test; the programs that tests
# drive are named as what they are (library-saver, screen-tool, broker-double).
function(ticksieve_check_test_name name)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(NOT name MATCHES "^test_${folder}_[a-z0-9_]+$")
        message(FATAL_ERROR "The test ${name} of tests/${folder} is to be named test_${folder}_<unit>.")
    endif()
endfunction()

# ticksieve_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One executable per unit under test, run as one CTest test. Every test has the helpers of tests/support.
function(ticksieve_add_gtest name)
    ticksieve_check_test_name(${name})
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ticksieve_test_support GTest::gtest GTest::gtest_main
                          ticksieve_warnings)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TICKSIEVE_TEST_ENV}" LABELS "unit;${ARG_LABELS}")
endfunction()

# ticksieve_add_qtest(<name> SOURCES ... [LIBS ...] [LABELS ...])
# A Qt Test executable on the offscreen platform, with the helpers of tests/support.
function(ticksieve_add_qtest name)
    ticksieve_check_test_name(${name})
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ticksieve_test_support Qt6::Test Qt6::Widgets ticksieve_warnings)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        # Under wine: its Qt leaves no console output and wine keeps QT_* variables from the
        # program, so the platform is an argument and the log a file, shown afterwards.
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}>
                 "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/cmake/RunWindowsQtTest.cmake)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${TICKSIEVE_TEST_ENV};QT_QPA_PLATFORM=offscreen"
        LABELS "gui;${ARG_LABELS}")
endfunction()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt.
# Each subfolder is one unit (a library, a program or a set of tests).
function(ticksieve_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
