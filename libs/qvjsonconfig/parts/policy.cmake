# Add/remove policy, renamer and alias uniquifier; alias factories; the
# attribute providers that fill device entries while a configuration loads.
target_sources(qvjsonconfig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/AliasFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/AliasUniquifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/AttributeProviders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/SimplePolicy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/SimpleRenamer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/attributeMembers.cpp)
target_link_libraries(qvjsonconfig PUBLIC qvqpxi PRIVATE qvcheckname)

qv_test(qvjsonconfig_policy_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../tests/AliasFactoryTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/AliasUniquifierTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/AttributeProviderLoadTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/AttributeProviderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/SimplePolicyTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/SimpleRenamerTests.cpp
  DEPS qvjsonconfig qvqpxi_testing qvkzl)
