/*
 * Splits a narrow string into ranges between any of a set of delimiter bytes. next scans from the
 * saved position to the next delimiter and reports the range before it. split collects every range
 * and can count the empty ones between the first and the last.
 */
#include <qvcmn/tokenizer.h>

#include <cstring>

namespace qv::cmn {

Tokenizer<NarrowString>::Tokenizer(const NarrowString& text, const NarrowString& delimiters)
    : text_(text), delimiters_(delimiters), position_(0), end_(text.size()), done_(false)
{
}

bool Tokenizer<NarrowString>::next(TokenRange& range)
{
    if (done_) return false;
    std::uint32_t i = position_;
    while (i < end_ && std::memchr(delimiters_.c_str(), text_[i], delimiters_.size()) == nullptr) ++i;
    range.start = position_;
    range.length = i - position_;
    // For example, "a,,b" with "," gives {0,1}, {2,0} and {3,1}, and empty text still yields one
    // empty range.
    if (i == end_)
        done_ = true;
    else
        position_ = i + 1;
    return true;
}

void Tokenizer<NarrowString>::split(const NarrowString& text, const NarrowString& delimiters, bool countEmpty,
                                    Vector<TokenRange>& ranges, std::uint32_t& emptyInner)
{
    Tokenizer tokenizer(text, delimiters);
    ranges.clear();
    emptyInner = 0;
    TokenRange range{};
    while (tokenizer.next(range)) ranges.push_back(range);
    if (!countEmpty) return;
    for (std::uint32_t i = 1; i + 1 < ranges.size(); ++i)
        if (ranges[i].length == 0) ++emptyInner;
}

}  // namespace qv::cmn
