# Items, the item cache and the plug-and-play thread pair.
target_sources(vudevicpp PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/itemcache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/pnpthread.cpp)
# Item holders are counted through boost::intrusive_ptr; the plug-and-play
# pair waits in the platform's device-notification dispatcher; unexpected
# item names and failing plug-and-play callbacks leave debug lines.
target_link_libraries(vudevicpp PUBLIC Boost::boost qvapal PRIVATE qvsdbg)

qv_test(vudevicpp_itemcache_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/itemcache_test.cpp
  DEPS vudevicpp qvsdbg)

qv_test(vudevicpp_pnpthread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/pnpthread_test.cpp
  DEPS vudevicpp qvapal qvsdbg Boost::boost)
