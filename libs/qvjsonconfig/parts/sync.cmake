# Present devices of the driver's tree with their device tokens, the
# thread-safe synchronized configuration with change detection, and the
# directory poller that signals it.
target_sources(qvjsonconfig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/APALDeviceIterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/SynchronizedConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/DirectoryPoller.cpp)
target_link_libraries(qvjsonconfig PUBLIC Threads::Threads)

qv_test(qvjsonconfig_sync_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/APALDeviceIteratorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/SynchronizedConfigurationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/DirectoryPollerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/SynchronizedConfigurationIntegrationTests.cpp
  DEPS qvjsonconfig qvsdbg)
