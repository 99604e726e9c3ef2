/* Intrusive red-black tree with a plain C interface.
 *
 * The tree never allocates, copies or frees: each record embeds an
 * rbtree_node as its first member, the caller orders records with its own
 * comparison and owns them before insertion and after erasure. Lookups are
 * the caller's: descend from rbtree_root() through rbtree_child() (smaller
 * keys in child 0); that is also how a caller avoids inserting a key twice.
 *
 * Layout: a node is three words, the parent's address with the colour in
 * bit 0 (1 black, 0 red), then child 0 and child 1. The tree is two words,
 * always 0 and then the root; it acts as the root's parent, whose parent
 * word holds the tree's address with the black bit. A node in no tree is
 * all zero, and rbtree_erase leaves it so. Node and tree addresses must be
 * at least 2-byte aligned.
 */
#ifndef QVAPAL_RBTREE_H
#define QVAPAL_RBTREE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

typedef struct rbtree_node {
    uintptr_t parent;
    struct rbtree_node* child[2];
} rbtree_node;

typedef struct rbtree {
    uintptr_t zero;
    rbtree_node* root;
} rbtree;

/* True when `node` sorts before `other` (a node already in the tree). */
typedef bool (*rbtree_less)(const rbtree_node* node, const rbtree_node* other, void* user);

/* Inserts an unlinked (all-zero) node. Equal keys are accepted and sort
 * after the ones already present. */
void rbtree_insert(rbtree* tree, rbtree_node* node, rbtree_less less, void* user);

/* Unlinks the node from the tree it is in and zeroes its three words.
 * Other nodes keep their addresses. */
void rbtree_erase(rbtree_node* node);

/* The in-order neighbour of `node` on side `direction` (1 next, 0
 * previous), or NULL past the end. A NULL node gives the first record for
 * direction 1 and the last for direction 0. */
rbtree_node* rbtree_step(const rbtree* tree, const rbtree_node* node, int direction);

static inline rbtree_node* rbtree_root(const rbtree* tree) { return tree->root; }
static inline rbtree_node* rbtree_child(const rbtree_node* node, int side) { return node->child[side != 0]; }

#ifdef __cplusplus
}
#endif

#endif
