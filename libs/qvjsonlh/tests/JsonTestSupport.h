// Helpers for tests that inspect the error records of qverr exceptions.
#ifndef QVJSONLH_TESTS_JSONTESTSUPPORT_H
#define QVJSONLH_TESTS_JSONTESTSUPPORT_H

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include <qverr/exception.h>

namespace qvjsonlh_test {

// What a caught qverr::Exception carries: its code and payload members.
struct Raised {
    // Set only when body threw a qverr::Exception; any other exception type passes out of raisedBy
    // uncaught.
    bool thrown = false;
    std::int32_t code = 0;
    std::string payload;
    std::string errorConstant;
    std::string file;
    // Stays -1 when the payload is not JSON or has no numeric "line" member.
    int line = -1;
    std::string component;
};

// Runs body and records the code and what() text of a thrown qverr::Exception, then reads
// error_constant, file, component and line from that text when it parses as JSON; string fields
// not found stay empty.
inline Raised raisedBy(const std::function<void()>& body) {
    Raised raised;
    try {
        body();
    } catch (const qverr::Exception& e) {
        raised.thrown = true;
        raised.code = e.status().code;
        raised.payload = e.what();
        if (cJSON* root = cJSON_Parse(raised.payload.c_str())) {
            auto text = [root](const char* key) {
                const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
                return cJSON_IsString(item) ? std::string(item->valuestring) : std::string();
            };
            raised.errorConstant = text("error_constant");
            raised.file = text("file");
            raised.component = text("component");
            const cJSON* line = cJSON_GetObjectItemCaseSensitive(root, "line");
            if (cJSON_IsNumber(line)) raised.line = line->valueint;
            // The parsed payload is owned here and freed once its fields have been copied out.
            cJSON_Delete(root);
        }
    }
    return raised;
}

}  // namespace qvjsonlh_test

#endif
