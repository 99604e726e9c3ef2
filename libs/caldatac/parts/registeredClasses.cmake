# Tests run over every registered record class, and the program that records
# the differential corpus. The registration table (in the library above) is
# only the list of classes these tests walk.
qv_test(caldatac_registered_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/recordCorpus_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/recordFrame_test.cpp
  DEPS caldatac teshdataserver)
target_compile_definitions(caldatac_registered_tests PRIVATE
  RECORD_CORPUS_FILE="${CMAKE_CURRENT_LIST_DIR}/../tests/corpus/records.txt")
add_executable(caldatac_record_corpus ${CMAKE_CURRENT_LIST_DIR}/../tests/recordCorpusRecord.cpp)
target_link_libraries(caldatac_record_corpus PRIVATE caldatac teshdataserver)
