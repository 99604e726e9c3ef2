# Property bag and the typed property-bag access helpers.
target_sources(vudevicpp PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/propertybag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/propertybaghandle.cpp
)

qv_test(vudevicpp_propertybag_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/propertybag_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/propertybaghandle_test.cpp
  DEPS vudevicpp
)
