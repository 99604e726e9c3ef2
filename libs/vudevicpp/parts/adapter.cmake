# The expert adapter: the object the host holds, forwarding its interfaces to
# one expert, and the abstract expert it drives.
target_sources(vudevicpp PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/expertadapter.cpp)

# A small in-memory expert for driving the adapter and the stand-in host
# without hardware; never part of the product's library.
add_library(vudevicpp_fakeexpert STATIC ${CMAKE_CURRENT_LIST_DIR}/../tests/fakeexpert.cpp)
target_include_directories(vudevicpp_fakeexpert PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(vudevicpp_fakeexpert PUBLIC vudevicpp PRIVATE qverr qvkzl)

qv_test(vudevicpp_adapter_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/expertadapter_test.cpp
  DEPS vudevicpp vudevicpp_fakeexpert notifysink qverr)
# The raise-site test reads the adapter's own source.
target_compile_definitions(vudevicpp_adapter_tests PRIVATE
  VUDEVICPP_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/..")
