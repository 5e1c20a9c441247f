# Tests of the Windows layer; under wine when cross-built (see scripts/test-windows).
set(windows_test_dir ${CMAKE_CURRENT_LIST_DIR})
set(settings_test_dir ${PROJECT_SOURCE_DIR}/tests/settings)

ticksieve_add_gtest(test_windows_registry SOURCES ${windows_test_dir}/RegistryStoreTest.cpp
    ${windows_test_dir}/SystemInfoTest.cpp LIBS ticksieve_win32 ticksieve_settings advapi32)
target_include_directories(test_windows_registry PRIVATE ${settings_test_dir})

add_executable(registry-probe ${windows_test_dir}/RegistryProbe.cpp)
target_include_directories(registry-probe PRIVATE ${settings_test_dir})
target_link_libraries(registry-probe PRIVATE ticksieve_settings ticksieve_warnings)

add_executable(window-helper ${windows_test_dir}/WindowHelper.cpp)
target_link_libraries(window-helper PRIVATE user32 shell32 ticksieve_warnings)

ticksieve_add_gtest(test_windows_windowing SOURCES ${windows_test_dir}/WindowSystemTest.cpp
    LIBS ticksieve_win32 user32)
add_dependencies(test_windows_windowing window-helper)

add_executable(broker-double ${windows_test_dir}/BrokerDouble.cpp)
target_link_libraries(broker-double PRIVATE ole32 oleaut32 uuid user32 shell32 ticksieve_warnings)

ticksieve_add_gtest(test_windows_broker SOURCES ${windows_test_dir}/ComBrokerTest.cpp
    LIBS ticksieve_win32 advapi32)
target_include_directories(test_windows_broker PRIVATE ${windows_test_dir})
add_dependencies(test_windows_broker broker-double)

# g++ 12 warns wrongly about std::wstring built from short literals when optimising.
foreach(windows_test test_windows_registry test_windows_windowing test_windows_broker)
    target_compile_options(${windows_test} PRIVATE -Wno-array-bounds -Wno-stringop-overread)
endforeach()
