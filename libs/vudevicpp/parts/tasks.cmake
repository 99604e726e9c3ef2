# Tasks, task queues and the notification handlers that deliver item changes
# to the host's sink through them.
target_sources(vudevicpp PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/taskqueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/notificationhandler.cpp)
# Abandoned tasks leave a debug line.
target_link_libraries(vudevicpp PRIVATE qvsdbg)

qv_test(vudevicpp_tasks_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/taskqueue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/notificationhandler_test.cpp
  DEPS vudevicpp notifysink qvsdbg)
# The work-queue tests reach the queue's internal header.
target_include_directories(vudevicpp_tasks_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
