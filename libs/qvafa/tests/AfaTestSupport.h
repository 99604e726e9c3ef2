// Shared helpers of the file-service tests.
#ifndef QVAFA_TESTS_AFATESTSUPPORT_H
#define QVAFA_TESTS_AFATESTSUPPORT_H

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

#include <qverr/exception.h>
#include <qvtestsupport/ScratchDir.h>

namespace qvafa_test {

// A fresh directory under the temporary directory, removed with its content.
class TempDir : public qvtestsupport::ScratchDir {
public:
    TempDir() : ScratchDir("qvafa") {}
};

// Code and payload of the qverr::Exception thrown by `body`, if any.
struct Raised {
    bool thrown = false;
    std::int32_t code = 0;
    std::string payload;
};

inline Raised raisedBy(const std::function<void()>& body) {
    Raised raised;
    try {
        body();
    } catch (const qverr::Exception& e) {
        raised.thrown = true;
        raised.code = e.status().code;
        raised.payload = e.what();
    }
    return raised;
}

// The text of `object.member` in a JSON payload, or "<absent>".
inline std::string memberText(const std::string& payload, const char* object, const char* member) {
    std::string result = "<absent>";
    if (cJSON* root = cJSON_Parse(payload.c_str())) {
        const cJSON* inner = cJSON_GetObjectItemCaseSensitive(root, object);
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(inner, member);
        if (cJSON_IsString(item)) result = item->valuestring;
        if (cJSON_IsNumber(item)) result = std::to_string(item->valueint);
        cJSON_Delete(root);
    }
    return result;
}

}  // namespace qvafa_test

#endif
