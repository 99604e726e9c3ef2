// Owner of one cJSON tree.
#ifndef QVJSONLH_CPPJSON_H
#define QVJSONLH_CPPJSON_H

#include <cjson/cJSON.h>

#include <string>

namespace qvjsonlh {

// Owns one cJSON tree, or none, and deletes it with cJSON_Delete.
// Ownership passes in through construction or `reset` and out through
// `release`.
class CppJson {
public:
    CppJson() noexcept = default;
    // Takes ownership of `tree` (may be null).
    explicit CppJson(cJSON* tree) noexcept : root_(tree) {}
    // Parses `text` and owns the result. Throws `qverr::Exception` with
    // -52005 ("jsonErrorsInvalidJSON") when the text is not JSON.
    explicit CppJson(const char* text);
    explicit CppJson(const std::string& text);

    ~CppJson() { reset(nullptr); }

    CppJson(const CppJson&) = delete;
    CppJson& operator=(const CppJson&) = delete;
    CppJson(CppJson&& other) noexcept : root_(other.release()) {}
    CppJson& operator=(CppJson&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    // Deletes the owned tree and owns `tree` instead. Resetting to the tree
    // already owned keeps it.
    void reset(cJSON* tree) noexcept {
        if (tree == root_) return;
        cJSON* old = root_;
        root_ = tree;
        if (old != nullptr) cJSON_Delete(old);
    }

    // Gives the tree away; the owner is empty afterwards.
    cJSON* release() noexcept {
        cJSON* tree = root_;
        root_ = nullptr;
        return tree;
    }

    cJSON* get() const noexcept { return root_; }

private:
    cJSON* root_ = nullptr;
};

}  // namespace qvjsonlh

#endif
