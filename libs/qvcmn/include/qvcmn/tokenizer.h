// Splitting a string at delimiter characters.
#pragma once

#include <cstdint>

#include <qvcmn/string.h>
#include <qvcmn/vector.h>

namespace qv::cmn {

struct TokenRange {
    std::uint32_t start;
    std::uint32_t length;
};

template <class S>
class Tokenizer;

// Cuts a narrow text at every byte of the delimiter set: n delimiters give
// n + 1 parts, empty parts included.
template <>
class Tokenizer<NarrowString> {
public:
    Tokenizer(const NarrowString& text, const NarrowString& delimiters);
    virtual ~Tokenizer() = default;

    // The next part; false after the last one.
    bool next(TokenRange& range);

    // All parts of text; with countEmpty, emptyInner receives the number of
    // empty parts that are neither the first nor the last.
    static void split(const NarrowString& text, const NarrowString& delimiters, bool countEmpty,
                      Vector<TokenRange>& ranges, std::uint32_t& emptyInner);

private:
    NarrowString text_;
    NarrowString delimiters_;
    std::uint32_t position_;
    std::uint32_t end_;
    bool done_;
};

}  // namespace qv::cmn
