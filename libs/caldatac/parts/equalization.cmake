# Record classes of the wideband equalization, flatness and temperature
# correction group.
target_sources(caldatac PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/equalization.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/equalizationTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/equalizationMeasurement.cpp)

qv_test(caldatac_equalization_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/equalizationFrame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/equalization_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/equalizationTables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/equalizationMeasurement_test.cpp
  DEPS caldatac cjson_dep)
