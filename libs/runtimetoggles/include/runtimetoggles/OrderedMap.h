// The ordered maps behind the feature toggles: a map from a text key or an
// address to a small value, on the platform layer's intrusive red-black
// tree, with nodes from the platform allocator.
//
// Nothing here throws: an exhausted heap is reported through the status
// (-52000) and leaves the map as it was, so the toggle library can keep its
// promise of reporting only through statuses.
#ifndef RUNTIMETOGGLES_ORDEREDMAP_H
#define RUNTIMETOGGLES_ORDEREDMAP_H

#include <qvapal/quarks.h>
#include <qvapal/rbtree.h>
#include <qvapal/status.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace runtime_toggles {

// A text key kept in a buffer of `Size` bytes: longer texts are cut to
// Size - 1 characters, on insertion and on lookup alike, so a text and its
// cut form name the same entry. Ordered by strcmp; null counts as empty.
template <std::size_t Size>
struct TextKey {
    static_assert(Size >= 2, "a text key needs room for one character");
    using Argument = const char*;
    struct Stored {
        char text[Size];
    };

    static void store(Stored& stored, Argument key) noexcept {
        const char* source = key != nullptr ? key : "";
        std::size_t length = 0;
        while (length < Size - 1 && source[length] != '\0') ++length;
        std::memcpy(stored.text, source, length);
        stored.text[length] = '\0';
    }
    static int compare(Argument key, const Stored& stored) noexcept {
        return std::strncmp(key != nullptr ? key : "", stored.text, Size - 1);
    }
    static bool less(const Stored& a, const Stored& b) noexcept { return std::strcmp(a.text, b.text) < 0; }
};

// An address as key, ordered by its numeric value.
struct AddressKey {
    using Argument = const void*;
    struct Stored {
        const void* address;
    };

    static void store(Stored& stored, Argument key) noexcept { stored.address = key; }
    static int compare(Argument key, const Stored& stored) noexcept {
        const auto a = reinterpret_cast<std::uintptr_t>(key);
        const auto b = reinterpret_cast<std::uintptr_t>(stored.address);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    static bool less(const Stored& a, const Stored& b) noexcept { return compare(a.address, b) < 0; }
};

// One value per key. Not synchronised: the owner locks.
template <typename Key, typename Value>
class OrderedMap {
    static_assert(std::is_trivially_copyable<Value>::value, "values are copied into raw nodes");

public:
    OrderedMap() noexcept = default;
    OrderedMap(const OrderedMap&) = delete;
    OrderedMap& operator=(const OrderedMap&) = delete;
    ~OrderedMap() { clear(); }

    // The value stored under `key`, or null.
    Value* find(typename Key::Argument key) noexcept {
        Node* node = lookup(key);
        return node != nullptr ? &node->value : nullptr;
    }
    const Value* find(typename Key::Argument key) const noexcept {
        return const_cast<OrderedMap*>(this)->find(key);
    }

    // Stores `value` under `key`, replacing what was there. Returns false
    // (map unchanged) when the status already holds an error or no node
    // could be allocated (-52000 in the status).
    bool assign(typename Key::Argument key, const Value& value, qvapal::tStatus& status) noexcept {
        if (Node* existing = lookup(key)) {
            existing->value = value;
            return true;
        }
        void* memory = qvapal::quarks::allocate(sizeof(Node), status);
        if (memory == nullptr) return false;
        Node* node = new (memory) Node{};
        Key::store(node->key, key);
        node->value = value;
        rbtree_insert(&tree_, &node->link, &OrderedMap::nodeLess, nullptr);
        return true;
    }

    // Removes the entry of `key`; returns whether there was one.
    bool erase(typename Key::Argument key) noexcept {
        Node* node = lookup(key);
        if (node == nullptr) return false;
        release(node);
        return true;
    }

    // Removes every entry for which predicate(value) holds.
    template <typename Predicate>
    void eraseIf(Predicate predicate) noexcept {
        rbtree_node* link = rbtree_step(&tree_, nullptr, 1);
        while (link != nullptr) {
            rbtree_node* next = rbtree_step(&tree_, link, 1);
            Node* node = fromLink(link);
            if (predicate(static_cast<const Value&>(node->value))) release(node);
            link = next;
        }
    }

    // Whether predicate(value) holds for any entry.
    template <typename Predicate>
    bool anyOf(Predicate predicate) const noexcept {
        for (rbtree_node* link = rbtree_step(&tree_, nullptr, 1); link != nullptr;
             link = rbtree_step(&tree_, link, 1)) {
            if (predicate(static_cast<const Value&>(fromLink(link)->value))) return true;
        }
        return false;
    }

    void clear() noexcept {
        while (rbtree_node* link = rbtree_step(&tree_, nullptr, 1)) release(fromLink(link));
    }

    bool empty() const noexcept { return rbtree_root(&tree_) == nullptr; }

private:
    struct Node {
        rbtree_node link;  // first: a node's address is its link's
        typename Key::Stored key;
        Value value;
    };
    static_assert(std::is_standard_layout<Node>::value && offsetof(Node, link) == 0,
                  "the tree hands back the link's address");

    static Node* fromLink(rbtree_node* link) noexcept { return reinterpret_cast<Node*>(link); }

    static bool nodeLess(const rbtree_node* node, const rbtree_node* other, void*) {
        return Key::less(reinterpret_cast<const Node*>(node)->key, reinterpret_cast<const Node*>(other)->key);
    }

    Node* lookup(typename Key::Argument key) const noexcept {
        rbtree_node* link = rbtree_root(&tree_);
        while (link != nullptr) {
            const int order = Key::compare(key, fromLink(link)->key);
            if (order == 0) return fromLink(link);
            link = rbtree_child(link, order > 0 ? 1 : 0);
        }
        return nullptr;
    }

    void release(Node* node) noexcept {
        rbtree_erase(&node->link);
        node->~Node();
        qvapal::quarks::deallocate(node, sizeof(Node));
    }

    rbtree tree_{};
};

}  // namespace runtime_toggles

#endif
