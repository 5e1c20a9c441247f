# Tests of the Windows layer; under wine when cross-built (see scripts/test-windows).
set(windows_test_dir ${CMAKE_CURRENT_LIST_DIR})

ticksieve_add_gtest(test_windows_registry SOURCES ${windows_test_dir}/RegistryStoreTest.cpp
    ${windows_test_dir}/SystemInfoTest.cpp LIBS ticksieve_win32 ticksieve_settings advapi32)

add_executable(registry-probe ${windows_test_dir}/RegistryProbe.cpp)
target_link_libraries(registry-probe PRIVATE ticksieve_settings ticksieve_test_support ticksieve_warnings)

add_executable(window-helper ${windows_test_dir}/WindowHelper.cpp)
target_link_libraries(window-helper PRIVATE user32 shell32 comctl32 ticksieve_warnings)

ticksieve_add_gtest(test_windows_windowing SOURCES ${windows_test_dir}/WindowSystemTest.cpp
    LIBS ticksieve_win32 user32 advapi32)
target_include_directories(test_windows_windowing PRIVATE ${windows_test_dir})
add_dependencies(test_windows_windowing window-helper)

add_library(ticksieve_broker_double_objects STATIC ${windows_test_dir}/BrokerDoubleObjects.cpp)
target_include_directories(ticksieve_broker_double_objects PUBLIC ${windows_test_dir})
target_link_libraries(ticksieve_broker_double_objects PUBLIC ole32 oleaut32 uuid PRIVATE ticksieve_warnings)

add_executable(broker-double ${windows_test_dir}/BrokerDouble.cpp)
target_link_libraries(broker-double PRIVATE ticksieve_broker_double_objects user32 shell32 ticksieve_warnings)

# The host to dock into and run against, for the end-to-end test under wine (run-wine-e2e.sh).
add_executable(host-double WIN32 ${windows_test_dir}/HostDouble.cpp)
target_link_libraries(host-double PRIVATE ticksieve_broker_double_objects user32 gdi32 shell32 comctl32 advapi32
                      ticksieve_warnings)
if(MINGW)
    # A window program with the usual main(); its run-time linked in, so it runs from any folder.
    target_link_options(host-double PRIVATE -static)
    target_compile_definitions(host-double PRIVATE UNICODE _UNICODE)
endif()

ticksieve_add_gtest(test_windows_broker SOURCES ${windows_test_dir}/ComBrokerTest.cpp
    LIBS ticksieve_win32 advapi32)
target_include_directories(test_windows_broker PRIVATE ${windows_test_dir})
add_dependencies(test_windows_broker broker-double)

# g++ 12 warns wrongly about std::wstring built from short literals when optimising.
set(windows_test_quiet "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overread>")
foreach(windows_test test_windows_registry test_windows_windowing test_windows_broker)
    target_compile_options(${windows_test} PRIVATE ${windows_test_quiet})
endforeach()

# The program's start-up and run over the Windows layer.
ticksieve_add_gtest(test_windows_host_link SOURCES ${windows_test_dir}/HostLinkOnWindowsTest.cpp
    LIBS ticksieve_shell ticksieve_win32 advapi32 user32)
target_include_directories(test_windows_host_link PRIVATE ${windows_test_dir})
target_compile_options(test_windows_host_link PRIVATE ${windows_test_quiet})
add_dependencies(test_windows_host_link broker-double window-helper)

# Tests that share the desktop's windows or the automation double's registration never run at once.
set_tests_properties(test_windows_windowing PROPERTIES RESOURCE_LOCK windows_desktop)
set_tests_properties(test_windows_broker PROPERTIES RESOURCE_LOCK windows_com_double)
set_tests_properties(test_windows_host_link PROPERTIES RESOURCE_LOCK "windows_desktop;windows_com_double")

# The windows the end-to-end test under wine checks (run-wine-e2e.sh).
add_executable(window-probe ${windows_test_dir}/WindowProbe.cpp)
target_link_libraries(window-probe PRIVATE user32 shell32 ticksieve_warnings)
if(MINGW)
    target_link_options(window-probe PRIVATE -static)
endif()
