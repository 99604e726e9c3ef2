// Records the corpus of the differential record test from the present code:
//   caldatac_record_corpus <output> <captured test vectors> [partition seed file ...]
// The captured vectors are what the record tests read when run with
// CALDATAC_CAPTURE_CORPUS set to that file (recordTestSupport.h). Run this
// only to record the code's behaviour before a change, never to make a
// failing differential test pass.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>

#include "recordCorpus.h"

using namespace recordCorpus;

namespace {

constexpr std::uint64_t kStreamsPerClass = 24;
constexpr std::size_t kVectorsPerClass = 16;
constexpr std::size_t kLongestVector = 384;

void entry(std::ostream& out, char kind, const std::string& middle, const Outcome& outcome) {
    out << kind << '\t' << middle << '\t' << outcome.text() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <output> <captured test vectors> [partition seed file ...]\n";
        return 2;
    }
    // Test vectors by record class, in the order the tests read them, once each.
    std::map<std::string, std::vector<Bytes>> vectors;
    {
        std::map<std::string, const Class*> byCppName;
        for (const auto& c : classes()) byCppName.emplace(c.cppName, &c);
        std::ifstream captured(argv[2]);
        std::set<std::pair<std::string, Bytes>> seen;
        std::string line;
        while (std::getline(captured, line)) {
            const auto tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const auto found = byCppName.find(line.substr(0, tab));
            if (found == byCppName.end()) continue;  // an element class, or a raw-byte type
            const Bytes stream = fromHex(line.substr(tab + 1));
            auto& list = vectors[found->second->name];
            if (stream.size() > kLongestVector || list.size() >= kVectorsPerClass) continue;
            if (seen.emplace(found->second->name, stream).second) list.push_back(stream);
        }
    }
    for (int a = 3; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        vectors["Partition"].emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::ofstream out(argv[1]);
    out << "# Recorded behaviour of every registered record class and the partition (recordCorpus.h).\n";
    std::size_t complete = 0;
    std::size_t total = 0;
    for (const auto& c : classes()) {
        out << "C\t" << c.name << '\n';
        // What a new record writes, and every cut of it.
        const Bytes fresh = c.fresh();
        if (!fresh.empty()) {
            entry(out, 'B', toHex(fresh), c.run(fresh));
            for (std::size_t n = 0; n < fresh.size(); ++n) {
                entry(out, 'T', std::to_string(n), c.run(Bytes(fresh.begin(), fresh.begin() + n)));
            }
        }
        for (const Bytes& stream : vectors[c.name]) entry(out, 'B', toHex(stream), c.run(stream));
        for (std::uint64_t i = 0; i < kStreamsPerClass; ++i) {
            const Bytes stream = seededStream(c, i);
            const Outcome outcome = c.run(stream);
            complete += outcome.readCode == 0;
            ++total;
            char hash[16];
            std::snprintf(hash, sizeof hash, "%08x", streamHash(stream));
            out << "S\t" << i << '\t' << hash << '\t' << outcome.text() << '\n';
        }
    }
    std::cerr << complete << " of " << total << " generated streams read completely\n";
    return 0;
}
