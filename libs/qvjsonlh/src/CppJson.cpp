/*
 * Parses text into a cJSON root held by CppJson; null text, or text cJSON rejects, raises error
 * -52005 at kInvalidJSON rather than keeping an empty root.
 */
#include <qvjsonlh/CppJson.h>

#include "raise.h"

namespace qvjsonlh {

namespace {
const qverr::SourceLocation kInvalidJSON = {
    "./dep_mirror/deps/qvjsonlh/includes/qvjsonlh/CppJson.cpp", 34, kComponent,
    "jsonErrorsInvalidJSON"};
}  // namespace

CppJson::CppJson(const char* text) : root_(text != nullptr ? cJSON_Parse(text) : nullptr) {
    if (root_ == nullptr) raise(kInvalidJSON, -52005);
}

CppJson::CppJson(const std::string& text) : CppJson(text.c_str()) {}

}  // namespace qvjsonlh
