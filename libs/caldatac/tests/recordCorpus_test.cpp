// The differential record test: every registered record class (and the
// partition container) must read and write the committed corpus exactly as
// the code did when the corpus was recorded (recordCorpus.h).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "recordCorpus.h"

namespace {

using namespace recordCorpus;

#ifndef RECORD_CORPUS_FILE
#error "RECORD_CORPUS_FILE names the committed corpus"
#endif

TEST(RecordCorpus, EveryClassReadsAndWritesTheCorpusAsRecorded) {
    std::ifstream in(RECORD_CORPUS_FILE);
    ASSERT_TRUE(in) << RECORD_CORPUS_FILE;
    CorpusReader corpus;
    std::map<std::string, std::size_t> entriesPerClass;
    std::size_t differences = 0;
    Entry entry;
    std::string error;
    while (corpus.next(in, entry, error)) {
        ASSERT_TRUE(error.empty()) << "line " << corpus.lineNumber() << ": " << error;
        ++entriesPerClass[entry.recordClass->name];
        if (entry.generated) {
            ASSERT_EQ(streamHash(entry.stream), entry.recordedStreamHash)
                << "line " << corpus.lineNumber() << ": the generator no longer makes the recorded stream";
        }
        const std::string now = entry.recordClass->run(entry.stream).text();
        if (now != entry.outcome && ++differences <= 20) {
            ADD_FAILURE() << "line " << corpus.lineNumber() << ", " << entry.recordClass->name << ", stream "
                          << toHex(entry.stream) << "\n  recorded: " << entry.outcome << "\n  now:      " << now;
        }
    }
    EXPECT_EQ(differences, 0u);
    for (const auto& c : classes()) EXPECT_GE(entriesPerClass[c.name], 24u) << c.name << " lacks its corpus";
}

}  // namespace
