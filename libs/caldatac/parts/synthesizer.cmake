# Stored record classes of the converter, LO, synthesizer, settling-time and
# delay groups.
target_sources(caldatac PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/synthesizerConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/synthesizerLo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/synthesizer.cpp)

qv_test(caldatac_synthesizer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/synthesizerRecordClasses_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/synthesizerConverter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/synthesizerLo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/synthesizer_test.cpp
  DEPS caldatac cjson_dep qvtestsupport_allocationprobe)
