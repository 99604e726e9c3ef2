// The recorded behaviour of every registered record class over a corpus of
// streams: what each class reads (status code and raise line, bytes taken,
// on both reader paths) and what it then writes back. The corpus file holds
// the streams (as the seeds of a fixed generator, or as bytes) and the
// outcomes recorded from the code of the time; the differential test checks
// the present code against them, so a rewrite of a layout cannot change a
// stored byte or an error without the test saying so.
#ifndef CALDATAC_TESTS_RECORDCORPUS_H
#define CALDATAC_TESTS_RECORDCORPUS_H

#include <caldatac/partition.h>
#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <teshdataserver/ConfigDataRegistrationTable.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace recordCorpus {

using Bytes = std::vector<std::uint8_t>;

// Deterministic generator (splitmix64): the corpus names streams by seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

private:
    std::uint64_t state_;
};

// A stream for a record: the three header bytes, then words that read as
// small counts far more often than not (so that lists, matrices and nested
// elements are entered and most streams parse deep or to the end), mixed
// with arbitrary words, huge counts and f64 values, cut at a random length.
inline Bytes generate(std::uint64_t seed, const std::uint8_t header[3]) {
    Random random(seed);
    Bytes out(header, header + 3);
    // Occasionally another header, so that the revision checks are recorded too.
    if (random.below(16) == 0) {
        for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(random.below(5));
    }
    const std::uint32_t words = 4 + random.below(random.below(4) == 0 ? 160 : 48);
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint32_t kind = random.below(100);
        std::uint32_t word = 0;
        if (kind < 55) {
            word = 0;
        } else if (kind < 80) {
            word = random.below(4);
        } else if (kind < 90) {
            word = static_cast<std::uint32_t>(random.next());
        } else if (kind < 93) {
            word = 0xFFFFFFFFu - random.below(3);
        } else {
            word = 0x3FF00000u | random.below(0x100000);  // the high half of an f64 near 1
        }
        for (int b = 3; b >= 0; --b) out.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        if (random.below(12) == 0) out.push_back(static_cast<std::uint8_t>(random.below(3)));  // shift alignment
    }
    out.resize(out.size() - random.below(3));
    return out;
}

inline std::uint64_t fnv1a(const std::uint8_t* data, std::size_t n, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

// What one class did with one stream.
struct Outcome {
    std::int64_t readCode = 0;
    std::uint64_t readLine = 0;
    std::size_t consumed = 0;
    std::int64_t arrayReadCode = 0;  // the same stream over an array source
    std::size_t arrayConsumed = 0;
    std::int64_t writeCode = 0;
    std::size_t writtenLength = 0;
    std::uint64_t writtenHash = 0;

    // The read code, the bytes taken and the write code in clear, then one
    // hash over everything (raise line, the array-source read, the written
    // bytes' length and hash).
    std::string text() const {
        const std::uint64_t fields[] = {static_cast<std::uint64_t>(readCode), readLine, consumed,
                                        static_cast<std::uint64_t>(arrayReadCode), arrayConsumed,
                                        static_cast<std::uint64_t>(writeCode), writtenLength, writtenHash};
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (const std::uint64_t field : fields) {
            for (int b = 0; b < 8; ++b) hash = (hash ^ ((field >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
        }
        char line[128];
        std::snprintf(line, sizeof line, "%lld %zu %lld %016llx", static_cast<long long>(readCode), consumed,
                      static_cast<long long>(writeCode), static_cast<unsigned long long>(hash));
        return line;
    }
};

template <class T, class = void>
struct HasFields : std::false_type {};
template <class T>
struct HasFields<T, std::void_t<decltype(std::declval<T&>().readFields(std::declval<tDataReader&>(),
                                                                         std::declval<qvapal::tStatus&>()))>>
    : std::true_type {};

template <class Record>
void readOnce(Record& record, tDataReader& reader, std::int64_t& code, std::uint64_t& line) {
    if constexpr (HasFields<Record>::value) {
        qvapal::tStatus status;
        record.readFields(reader, status);
        code = status.code;
        line = status.line;
    } else {
        try {
            record.deserialize(reader);
        } catch (const qverr::Exception& error) {
            code = error.code();
            line = 0;  // the thrown status keeps its site to itself
        }
    }
}

template <class Record>
Outcome run(const Bytes& stored) {
    Outcome outcome;
    Record record;
    {
        tDataReader reader(stored.data(), stored.size());
        readOnce(record, reader, outcome.readCode, outcome.readLine);
        outcome.consumed = reader.position();
    }
    {
        Record other;
        tArrayReader source(stored.data(), stored.size());
        tDataReader reader(source);
        std::uint64_t line = 0;
        readOnce(other, reader, outcome.arrayReadCode, line);
        outcome.arrayConsumed = reader.position();
    }
    // Written back whatever the read left in the record, partial reads too.
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    if constexpr (HasFields<Record>::value) {
        qvapal::tStatus status;
        record.writeFields(writer, status);
        outcome.writeCode = status.code;
    } else {
        try {
            record.serialize(writer);
        } catch (const qverr::Exception& error) {
            outcome.writeCode = error.code();
        }
    }
    outcome.writtenLength = buffer.length();
    outcome.writtenHash = fnv1a(buffer.data(), buffer.length());
    return outcome;
}

// What a default-constructed record writes (nothing for a class that
// cannot be written).
template <class Record>
Bytes freshBytes() {
    Record record;
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    try {
        record.serialize(writer);
    } catch (const qverr::Exception&) {
        return {};
    }
    return Bytes(buffer.data(), buffer.data() + buffer.length());
}

// The header a class reads: the first of 0,0,0 .. 9,9,9 (all three bytes
// equal) that passes its revision checks when empty fields follow, else
// 1,1,1.
template <class Record>
void headerOf(std::uint8_t header[3]) {
    for (std::uint8_t r = 0; r < 10; ++r) {
        Bytes probe(3 + 256, 0);  // zeros read as empty fields
        probe[0] = probe[1] = probe[2] = r;
        const Outcome outcome = run<Record>(probe);
        if (outcome.readCode != qvkzl::kErrorCalDataRevisionTooOld &&
            outcome.readCode != qvkzl::kErrorCalDataRevisionTooNew) {
            header[0] = header[1] = header[2] = r;
            return;
        }
    }
    header[0] = header[1] = header[2] = 1;
}

// Every class the corpus covers: the registered record classes and the
// partition container.
struct Class {
    std::string name;
    Outcome (*run)(const Bytes& stored);
    void (*header)(std::uint8_t header[3]);
    Bytes (*fresh)();
    std::string cppName;  // getClassName() of the record class
};

inline const std::vector<Class>& classes() {
    static const std::vector<Class> all = [] {
        std::vector<Class> out;
#define RECORD_CORPUS_REGISTER(row, storedName, type, ...) \
    out.push_back(Class{storedName, &run<__VA_ARGS__>, &headerOf<__VA_ARGS__>, &freshBytes<__VA_ARGS__>, __VA_ARGS__().getClassName()});
#define RECORD_CORPUS_TYPE_ONLY(row, type, ...)
        TESHDATASERVER_REGISTRATION_TABLE(RECORD_CORPUS_REGISTER, RECORD_CORPUS_TYPE_ONLY)
#undef RECORD_CORPUS_REGISTER
#undef RECORD_CORPUS_TYPE_ONLY
        out.push_back(Class{"Partition", &run<CalDataC::Partition>, &headerOf<CalDataC::Partition>,
                            &freshBytes<CalDataC::Partition>, "Partition"});
        return out;
    }();
    return all;
}

inline std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

inline Bytes fromHex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline const Class* findClass(const std::string& name) {
    for (const auto& c : classes()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Seeds of a class's generated streams: a hash of its stored name plus the
// stream's index.
inline std::uint64_t seedOf(const Class& recordClass, std::uint64_t index) {
    return (fnv1a(reinterpret_cast<const std::uint8_t*>(recordClass.name.data()), recordClass.name.size()) &
            0xFFFFFFFFFFFFull) + index;
}

inline Bytes seededStream(const Class& recordClass, std::uint64_t index) {
    std::uint8_t header[3];
    recordClass.header(header);
    return generate(seedOf(recordClass, index), header);
}

inline std::uint32_t streamHash(const Bytes& stream) {
    return static_cast<std::uint32_t>(fnv1a(stream.data(), stream.size()));
}

// The corpus file, line by line:
//   C<TAB>stored class name            the class of the lines that follow
//   B<TAB>stream in hex<TAB>outcome
//   T<TAB>n<TAB>outcome                the first n bytes of the class's first B stream
//   S<TAB>index<TAB>stream hash<TAB>outcome   a generated stream (seededStream)
// and comments starting with '#'.
struct Entry {
    const Class* recordClass = nullptr;
    Bytes stream;
    bool generated = false;
    std::uint32_t recordedStreamHash = 0;
    std::string outcome;
};

class CorpusReader {
public:
    // Reads the next entry; false at the end. A malformed line or an unknown
    // class sets `error`.
    template <class LineSource>
    bool next(LineSource& in, Entry& entry, std::string& error) {
        std::string line;
        while (std::getline(in, line)) {
            ++lineNumber_;
            if (line.empty() || line[0] == '#') continue;
            const std::vector<std::string> f = split(line);
            if (f[0] == "C" && f.size() == 2) {
                current_ = findClass(f[1]);
                first_.clear();
                if (current_ == nullptr) error = "unknown class " + f[1];
                continue;
            }
            entry = Entry{};
            entry.recordClass = current_;
            if (current_ == nullptr) {
                error = "an entry before any class";
            } else if (f[0] == "B" && f.size() == 3) {
                entry.stream = fromHex(f[1]);
                if (first_.empty()) first_ = entry.stream;
                entry.outcome = f[2];
            } else if (f[0] == "T" && f.size() == 3) {
                const std::size_t n = std::stoul(f[1]);
                entry.stream.assign(first_.begin(), first_.begin() + std::min(n, first_.size()));
                entry.outcome = f[2];
            } else if (f[0] == "S" && f.size() == 4) {
                entry.generated = true;
                entry.stream = seededStream(*current_, std::stoull(f[1]));
                entry.recordedStreamHash = static_cast<std::uint32_t>(std::stoul(f[2], nullptr, 16));
                entry.outcome = f[3];
            } else {
                error = "malformed line";
            }
            return true;
        }
        return false;
    }
    std::size_t lineNumber() const { return lineNumber_; }

private:
    static std::vector<std::string> split(const std::string& line) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        return fields;
    }

    const Class* current_ = nullptr;
    Bytes first_;
    std::size_t lineNumber_ = 0;
};

}  // namespace recordCorpus

#endif
