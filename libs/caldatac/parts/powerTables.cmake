# Record classes of leakage and power calibration tables.
target_sources(caldatac PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/powerTables.cpp)
qv_test(caldatac_powerTables_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/powerTables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/leakageTables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/powerElementTables_test.cpp
  DEPS caldatac cjson_dep qvtestsupport_allocationprobe)
