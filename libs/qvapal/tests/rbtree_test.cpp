/*
 * Tests an intrusive red-black tree whose nodes live inside caller-owned Record structs, so insert
 * and erase link nodes in place. checkTree and checkSubtree verify links, colours and black
 * heights, and walk reads the order back through rbtree_step in either direction. isUnlinked
 * confirms that erase clears a node. Results are compared with sorted vectors or with a
 * std::multiset keyed by key and insertion sequence.
 */
#include <qvapal/rbtree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

struct Record {
    rbtree_node node;  // first member: a node pointer is the record pointer
    int key;
    int sequence;  // insertion order, to check the order of equal keys
};

Record* recordOf(rbtree_node* n) { return reinterpret_cast<Record*>(n); }

// user points at an int counter, so a test can bound how many comparisons its insertions took.
bool lessByKey(const rbtree_node* a, const rbtree_node* b, void* user) {
    ++*static_cast<int*>(user);
    return reinterpret_cast<const Record*>(a)->key < reinterpret_cast<const Record*>(b)->key;
}

// The low bit of parent holds the colour and is set for black. A null child counts as black, as
// the red-black rules require.
bool isBlack(const rbtree_node* n) { return n == nullptr || (n->parent & 1) != 0; }
// Masks off the colour bit to recover the parent address; for the root, this is the tree's
// address.
const void* parentOf(const rbtree_node* n) { return reinterpret_cast<const void*>(n->parent & ~uintptr_t{1}); }

// Checks links, order and colours below `n`; returns the black height.
int checkSubtree(const rbtree_node* n, const void* expectedParent, int& count) {
    // An empty subtree counts as one black level, so a black node with no children returns 2 and a
    // red one returns 1.
    if (n == nullptr) return 1;
    ++count;
    EXPECT_EQ(parentOf(n), expectedParent);
    if (!isBlack(n)) {
        EXPECT_TRUE(isBlack(n->child[0])) << "red node with a red child";
        EXPECT_TRUE(isBlack(n->child[1])) << "red node with a red child";
    }
    const int key = reinterpret_cast<const Record*>(n)->key;
    if (n->child[0] != nullptr) {
        EXPECT_LE(reinterpret_cast<const Record*>(n->child[0])->key, key);  // rotations may lift an equal key
    }
    if (n->child[1] != nullptr) {
        EXPECT_GE(reinterpret_cast<const Record*>(n->child[1])->key, key);
    }
    const int left = checkSubtree(n->child[0], n, count);
    const int right = checkSubtree(n->child[1], n, count);
    EXPECT_EQ(left, right) << "unequal black heights";
    return left + (isBlack(n) ? 1 : 0);
}

// Verifies every red-black invariant and returns the number of records.
int checkTree(const rbtree& tree) {
    EXPECT_EQ(tree.zero, 0u);
    int count = 0;
    if (tree.root != nullptr) {
        EXPECT_EQ(tree.root->parent, reinterpret_cast<uintptr_t>(&tree) | 1) << "root: black, parent = tree";
    }
    checkSubtree(tree.root, &tree, count);
    return count;
}

// direction 1 walks from smallest to largest and 0 walks in reverse. A null start asks for the
// first record in that direction, and a null result ends the walk.
std::vector<std::pair<int, int>> walk(const rbtree& tree, int direction) {
    std::vector<std::pair<int, int>> out;
    for (rbtree_node* n = rbtree_step(&tree, nullptr, direction); n != nullptr;
         n = rbtree_step(&tree, n, direction)) {
        out.emplace_back(recordOf(n)->key, recordOf(n)->sequence);
    }
    return out;
}

// rbtree_erase must leave a node in this all-zero state, and the random test also requires it
// before each reinsertion.
bool isUnlinked(const rbtree_node& n) {
    return n.parent == 0 && n.child[0] == nullptr && n.child[1] == nullptr;
}

TEST(RbTree, EmptyTree) {
    rbtree tree{};
    EXPECT_EQ(rbtree_step(&tree, nullptr, 1), nullptr);
    EXPECT_EQ(rbtree_step(&tree, nullptr, 0), nullptr);
    EXPECT_EQ(rbtree_root(&tree), nullptr);
}

// Sorted input in either direction would turn an unbalanced tree into a list. The third order is
// shuffled with a fixed seed so that a failure repeats.
TEST(RbTree, OrdersAscendingDescendingAndRandomInsertions) {
    std::vector<int> keys(1000);
    std::iota(keys.begin(), keys.end(), 1);
    std::vector<std::vector<int>> orders{keys, std::vector<int>(keys.rbegin(), keys.rend()), keys};
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    for (const std::vector<int>& order : orders) {
        std::vector<Record> records(order.size());
        rbtree tree{};
        // One counter serves all insertions of an order. With about ten levels for a thousand
        // keys, the 22000 bound allows roughly 22 comparisons per insertion.
        int comparisons = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            records[i] = Record{{}, order[i], static_cast<int>(i)};
            rbtree_insert(&tree, &records[i].node, lessByKey, &comparisons);
            ASSERT_EQ(checkTree(tree), static_cast<int>(i + 1));
        }
        std::vector<int> forward;
        for (auto& kv : walk(tree, 1)) forward.push_back(kv.first);
        EXPECT_EQ(forward, keys);
        std::vector<int> backward;
        for (auto& kv : walk(tree, 0)) backward.push_back(kv.first);
        EXPECT_EQ(backward, std::vector<int>(keys.rbegin(), keys.rend()));
        // Logarithmic depth: a thousand insertions need far fewer than n^2 comparisons.
        EXPECT_LT(comparisons, 1000 * 2 * 11);
    }
}

TEST(RbTree, EqualKeysKeepInsertionOrder) {
    // Three records share key 5, and the expected walk lists them in sequence order 0, 1, 3 after
    // key 3. So an equal key goes after the ones already present.
    Record r[4] = {{{}, 5, 0}, {{}, 5, 1}, {{}, 3, 2}, {{}, 5, 3}};
    rbtree tree{};
    int c = 0;
    for (Record& x : r) rbtree_insert(&tree, &x.node, lessByKey, &c);
    checkTree(tree);
    EXPECT_EQ(walk(tree, 1), (std::vector<std::pair<int, int>>{{3, 2}, {5, 0}, {5, 1}, {5, 3}}));
}

TEST(RbTree, EraseKeepsAddressesAndUnlinksTheNode) {
    std::vector<Record> records(15);
    rbtree tree{};
    int c = 0;
    for (int i = 0; i < 15; ++i) {
        records[i] = Record{{}, i, i};
        rbtree_insert(&tree, &records[i].node, lessByKey, &c);
    }
    // The root of a 15-record tree has two children.
    rbtree_node* root = rbtree_root(&tree);
    ASSERT_NE(rbtree_child(root, 0), nullptr);
    ASSERT_NE(rbtree_child(root, 1), nullptr);
    const int rootKey = recordOf(root)->key;
    // Erasing a node with two children forces another node to move into its place. The checks that
    // follow show the tree relinks nodes rather than copying records between them.
    rbtree_erase(root);
    EXPECT_TRUE(isUnlinked(*root));
    EXPECT_EQ(checkTree(tree), 14);
    std::vector<std::pair<int, int>> want;
    for (int i = 0; i < 15; ++i)
        if (i != rootKey) want.emplace_back(i, i);
    EXPECT_EQ(walk(tree, 1), want);
    // Every other record is still reached at its own address.
    for (rbtree_node* n = rbtree_step(&tree, nullptr, 1); n != nullptr; n = rbtree_step(&tree, n, 1)) {
        const Record* r = recordOf(n);
        EXPECT_EQ(r, &records[r->key]);
    }
    // An erased node can be inserted again.
    rbtree_insert(&tree, root, lessByKey, &c);
    EXPECT_EQ(checkTree(tree), 15);
}

TEST(RbTree, EraseTheOnlyRecordAndStepPastTheEnds) {
    Record only{{}, 1, 0};
    rbtree tree{};
    int c = 0;
    rbtree_insert(&tree, &only.node, lessByKey, &c);
    EXPECT_EQ(rbtree_step(&tree, &only.node, 1), nullptr);
    EXPECT_EQ(rbtree_step(&tree, &only.node, 0), nullptr);
    rbtree_erase(&only.node);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.zero, 0u);
    EXPECT_TRUE(isUnlinked(only.node));

    Record r[3] = {{{}, 1, 0}, {{}, 2, 1}, {{}, 3, 2}};
    for (Record& x : r) rbtree_insert(&tree, &x.node, lessByKey, &c);
    // A null start yields the smallest record going forward and the largest going backward.
    EXPECT_EQ(rbtree_step(&tree, nullptr, 1), &r[0].node);
    EXPECT_EQ(rbtree_step(&tree, nullptr, 0), &r[2].node);
    EXPECT_EQ(rbtree_step(&tree, &r[2].node, 1), nullptr);
    EXPECT_EQ(rbtree_step(&tree, &r[0].node, 0), nullptr);
}

// Thousands of random insertions and erasures, with duplicates, against
// std::multiset ordered by (key, insertion sequence).
TEST(RbTree, RandomOperationsMatchMultiset) {
    constexpr int kPool = 1500;
    constexpr int kOperations = 30000;
    std::vector<Record> pool(kPool);
    std::vector<int> linked;  // indices of records in the tree
    std::multiset<std::pair<int, int>> model;
    rbtree tree{};
    std::mt19937 rng(12345);
    int sequence = 0;
    int comparisons = 0;
    std::vector<int> unlinked(kPool);
    std::iota(unlinked.begin(), unlinked.end(), 0);
    for (int op = 0; op < kOperations; ++op) {
        // Insert when the tree is empty, erase when the pool is used up, and otherwise insert
        // about 55 times in 100. This lets the tree grow toward the pool size while erasures keep
        // running.
        const bool insert = linked.empty() || (!unlinked.empty() && rng() % 100 < 55);
        if (insert) {
            const std::size_t pick = rng() % unlinked.size();
            const int index = unlinked[pick];
            // Swapping the picked index with the last one makes removal from the index list
            // constant time; the order of that list does not matter.
            unlinked[pick] = unlinked.back();
            unlinked.pop_back();
            Record& r = pool[index];
            ASSERT_TRUE(isUnlinked(r.node));
            r.key = static_cast<int>(rng() % 400);  // plenty of equal keys
            // A strictly rising sequence makes each model pair unique, so find and erase on the
            // multiset remove exactly the record erased from the tree.
            r.sequence = sequence++;
            rbtree_insert(&tree, &r.node, lessByKey, &comparisons);
            model.emplace(r.key, r.sequence);
            linked.push_back(index);
        } else {
            const std::size_t pick = rng() % linked.size();
            const int index = linked[pick];
            linked[pick] = linked.back();
            linked.pop_back();
            Record& r = pool[index];
            rbtree_erase(&r.node);
            ASSERT_TRUE(isUnlinked(r.node));
            model.erase(model.find({r.key, r.sequence}));
            unlinked.push_back(index);
        }
        // Full checks every 16 operations and after the last one keep the run fast while still
        // catching a fault within a few steps.
        if (op % 16 == 0 || op == kOperations - 1) {
            ASSERT_EQ(checkTree(tree), static_cast<int>(model.size())) << "after operation " << op;
            const Pairs forward(model.begin(), model.end());
            const Pairs backward(model.rbegin(), model.rend());
            ASSERT_EQ(walk(tree, 1), forward);
            ASSERT_EQ(walk(tree, 0), backward);
        }
    }
    // Drain completely.
    for (int index : linked) rbtree_erase(&pool[index].node);
    EXPECT_EQ(tree.root, nullptr);
}

}  // namespace
