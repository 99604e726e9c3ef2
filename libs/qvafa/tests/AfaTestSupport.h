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

#include <ftw.h>
#include <unistd.h>

#include <qverr/exception.h>

namespace qvafa_test {

// A fresh directory under the temporary directory, removed with its content.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qvafa-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        ::nftw(
            path_.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) {
                std::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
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
