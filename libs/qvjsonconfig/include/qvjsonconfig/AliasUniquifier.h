// Making a device alias unique by numbering it.
//
// Aliases are compared as users see them: case-blind, under
// qv::cmn::compareUtf8NoCase. A set of taken aliases is therefore an
// AliasSet, in which "Dev1" and "DEV1" are one alias.
//
//     appendUniquifier("Dev2")        -> "Dev2_1"
//     makeUnique({"dev2_1"}, "Dev2_1") -> "Dev2_2"
#ifndef QVJSONCONFIG_ALIASUNIQUIFIER_H
#define QVJSONCONFIG_ALIASUNIQUIFIER_H

#include <cstddef>
#include <set>
#include <string>

namespace qvjsonconfig {

// Orders aliases by qv::cmn::compareUtf8NoCase.
struct AliasLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using AliasSet = std::set<std::string, AliasLess>;

// Index at which the run of decimal digits ('0' to '9') ending the text
// begins: the text's length when it does not end in a digit, 0 when it is
// empty or all digits.
std::size_t trailingNumberStart(const std::string& text);

// The text unchanged when it already ends in "_" followed by zero or more
// digits ("Dev_", "Dev_7"); otherwise the text followed by "_1".
std::string appendUniquifier(const std::string& text);

// base = the text before its trailing digits, digits = those digits.
void splitTrailingNumber(const std::string& text, std::string& base, std::string& digits);

// Adds one to the decimal number ending the text, in place; a text without
// one gets "1" appended: "Dev9" -> "Dev10", "99" -> "100", "x" -> "x1",
// "" -> "1".
void incrementTrailingNumber(std::string& text);

// `name` when `taken` does not hold it; otherwise the first of name's base
// followed by its trailing number counted up that `taken` does not hold
// ("Dev_" -> "Dev_1", "Dev2_1" -> "Dev2_2").
std::string makeUnique(const AliasSet& taken, const std::string& name);

}  // namespace qvjsonconfig

#endif
