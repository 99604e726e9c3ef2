# The differential record test over a committed corpus, and the program that
# records the corpus. The registration table (in the library above) is only
# the list of classes the test walks.
qv_test(caldatac_recordCorpus_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/recordCorpus_test.cpp
  DEPS caldatac teshdataserver)
target_compile_definitions(caldatac_recordCorpus_tests PRIVATE
  RECORD_CORPUS_FILE="${CMAKE_CURRENT_LIST_DIR}/../tests/corpus/records.txt")
add_executable(caldatac_record_corpus ${CMAKE_CURRENT_LIST_DIR}/../tests/recordCorpusRecord.cpp)
target_link_libraries(caldatac_record_corpus PRIVATE caldatac teshdataserver)
