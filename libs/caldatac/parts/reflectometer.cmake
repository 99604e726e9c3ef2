# Record classes of reflectometer, mismatch, S-parameter and IQ calibration.
target_sources(caldatac PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/reflectometer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/reflectometerMismatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/reflectometerIq.cpp)
qv_test(caldatac_reflectometer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/reflectometerRecords_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/reflectometer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/reflectometerMismatch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/reflectometerIq_test.cpp
  DEPS caldatac cjson_dep)
