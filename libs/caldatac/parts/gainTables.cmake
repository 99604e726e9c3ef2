# Stored records of the gain tables: configuration, measurement,
# gain-at-offset, gain-state, target power and power constraint tables.
target_sources(caldatac PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/gainTables.cpp)
qv_test(caldatac_gainTables_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/gainConfigTables_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/rfGainMeasTables_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/gainOffsetStateTables_test.cpp
  DEPS caldatac cjson_dep qvtestsupport_allocationprobe)
