/*
 * Makes an alias unique by its trailing decimal number: the helpers find where that number starts,
 * split name from number, add one to the number as text, and append "_1" when no number follows an
 * underscore. makeUnique ties them together, counting up from the name's own number until the
 * candidate is not in the taken set. AliasLess orders aliases by a case-blind UTF-8 comparison.
 */
#include <qvcmn/unicode.h>
#include <qvjsonconfig/AliasUniquifier.h>

namespace qvjsonconfig {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool AliasLess::operator()(const std::string& a, const std::string& b) const {
    return qv::cmn::compareUtf8NoCase(a, b) < 0;
}

// Returns text.size() when the text does not end in a digit and 0 when it is all digits; e.g.
// "Dev12" gives 3.
std::size_t trailingNumberStart(const std::string& text) {
    std::size_t start = text.size();
    while (start > 0 && isDigit(text[start - 1])) --start;
    return start;
}

std::string appendUniquifier(const std::string& text) {
    const std::size_t start = trailingNumberStart(text);
    // Example: "PXI1Slot2_3" is returned as is and "PXI1Slot2" becomes "PXI1Slot2_1"; "Slot2" also
    // gets "_1" because its digits do not follow an underscore.
    if (start > 0 && text[start - 1] == '_') return text;
    return text + "_1";
}

void splitTrailingNumber(const std::string& text, std::string& base, std::string& digits) {
    const std::size_t start = trailingNumberStart(text);
    base = text.substr(0, start);
    digits = text.substr(start);
}

// Counts as decimal text, so a number of any length works without overflow: "19" becomes "20",
// "09" becomes "10" (width kept), "99" becomes "100", and an empty digit run becomes "1".
void incrementTrailingNumber(std::string& text) {
    const std::size_t start = trailingNumberStart(text);
    std::size_t position = text.size();
    while (position > start) {
        --position;
        if (text[position] != '9') {
            ++text[position];
            return;
        }
        text[position] = '0';
    }
    // The carry ran past the first digit, or there was no digit at all.
    text.insert(start, 1, '1');
}

// Example: with "a_1" and "a_2" taken, "a_1" splits into "a_" and "1", tries "a_2", then returns
// "a_3".
std::string makeUnique(const AliasSet& taken, const std::string& name) {
    if (taken.count(name) == 0) return name;
    std::string base;
    std::string digits;
    splitTrailingNumber(name, base, digits);
    std::string candidate;
    do {
        incrementTrailingNumber(digits);
        candidate = base + digits;
    } while (taken.count(candidate) != 0);
    return candidate;
}

}  // namespace qvjsonconfig
