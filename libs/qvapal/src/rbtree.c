/* Red-black tree over embedded nodes. Each rebalancing case is written
 * once for side d; its mirror is the same code with 1 - d. */
#include <qvapal/rbtree.h>

#include <stddef.h>

#define BLACK ((uintptr_t)1)

/* A parent word points either at a node or at the tree; both begin with a
 * uintptr_t word, which is 0 only for the tree. */
static int is_tree(const void* p) { return *(const uintptr_t*)p < 2; }

static void* parent_of(const rbtree_node* n) { return (void*)(n->parent & ~BLACK); }

static int is_red(const rbtree_node* n) { return n != NULL && (n->parent & BLACK) == 0; }

static void set_black(rbtree_node* n) { n->parent |= BLACK; }

static void set_red(rbtree_node* n) { n->parent &= ~BLACK; }

static void set_parent(rbtree_node* n, void* p) { n->parent = (uintptr_t)p | (n->parent & BLACK); }

/* The link in `p` (a node or the tree) that holds `n`. */
static rbtree_node** link_of(void* p, const rbtree_node* n) {
    if (is_tree(p)) return &((rbtree*)p)->root;
    rbtree_node* pn = (rbtree_node*)p;
    return pn->child[0] == n ? &pn->child[0] : &pn->child[1];
}

/* x's child on side 1-d takes x's place; x becomes its child d. */
static void rotate(rbtree_node* x, int d) {
    rbtree_node* y = x->child[1 - d];
    void* p = parent_of(x);
    rbtree_node* b = y->child[d];
    *link_of(p, x) = y;
    x->child[1 - d] = b;
    if (b != NULL) set_parent(b, x);
    y->child[d] = x;
    set_parent(y, p);
    set_parent(x, y);
}

void rbtree_insert(rbtree* tree, rbtree_node* node, rbtree_less less, void* user) {
    node->child[0] = NULL;
    node->child[1] = NULL;
    if (tree->root == NULL) {
        tree->root = node;
        node->parent = (uintptr_t)tree | BLACK;
        return;
    }
    rbtree_node* cur = tree->root;
    for (;;) {
        const int d = less(node, cur, user) ? 0 : 1;
        if (cur->child[d] == NULL) {
            cur->child[d] = node;
            node->parent = (uintptr_t)cur; /* red */
            break;
        }
        cur = cur->child[d];
    }

    rbtree_node* n = node;
    for (;;) {
        void* pv = parent_of(n);
        if (is_tree(pv)) break; /* n is the root */
        rbtree_node* p = (rbtree_node*)pv;
        if (!is_red(p)) break;
        rbtree_node* g = (rbtree_node*)parent_of(p); /* a red parent is never the root */
        const int pd = g->child[0] == p ? 0 : 1;
        rbtree_node* u = g->child[1 - pd];
        if (is_red(u)) {
            set_black(p);
            set_black(u);
            set_red(g);
            n = g;
            continue;
        }
        if (p->child[pd] != n) { /* inner side: lift n into p's place first */
            rotate(p, pd);
            p = n;
        }
        rotate(g, 1 - pd);
        set_black(p);
        set_red(g);
        break;
    }
    set_black(tree->root);
}

static void erase_fixup(rbtree_node* n, void* pv) {
    for (;;) {
        if (is_red(n)) {
            set_black(n);
            return;
        }
        if (is_tree(pv)) return; /* n is the root */
        rbtree_node* p = (rbtree_node*)pv;
        const int d = p->child[0] == n ? 0 : 1;
        rbtree_node* w = p->child[1 - d]; /* exists: n's side lost a black node */
        if (is_red(w)) {
            set_black(w);
            set_red(p);
            rotate(p, d);
            w = p->child[1 - d];
        }
        if (!is_red(w->child[0]) && !is_red(w->child[1])) {
            set_red(w);
            if (is_red(p)) {
                set_black(p);
                return;
            }
            n = p;
            pv = parent_of(p);
            continue;
        }
        if (!is_red(w->child[1 - d])) {
            set_black(w->child[d]);
            set_red(w);
            rotate(w, 1 - d);
            w = p->child[1 - d];
        }
        w->parent = (w->parent & ~BLACK) | (p->parent & BLACK);
        set_black(p);
        set_black(w->child[1 - d]);
        rotate(p, d);
        return;
    }
}

void rbtree_erase(rbtree_node* x) {
    void* p = parent_of(x);
    rbtree_node* n;
    void* np;
    int removed_black;
    if (x->child[0] != NULL && x->child[1] != NULL) {
        rbtree_node* s = x->child[1];
        while (s->child[0] != NULL) s = s->child[0];
        removed_black = !is_red(s);
        n = s->child[1];
        if (parent_of(s) == x) {
            np = s;
        } else {
            rbtree_node* sp = (rbtree_node*)parent_of(s);
            sp->child[0] = n;
            if (n != NULL) set_parent(n, sp);
            s->child[1] = x->child[1];
            set_parent(s->child[1], s);
            np = sp;
        }
        s->child[0] = x->child[0];
        set_parent(s->child[0], s);
        *link_of(p, x) = s;
        s->parent = x->parent; /* x's parent and x's colour */
    } else {
        rbtree_node* c = x->child[0] != NULL ? x->child[0] : x->child[1];
        removed_black = !is_red(x);
        *link_of(p, x) = c;
        if (c != NULL) set_parent(c, p);
        n = c;
        np = p;
    }
    if (removed_black) erase_fixup(n, np);
    x->parent = 0;
    x->child[0] = NULL;
    x->child[1] = NULL;
}

rbtree_node* rbtree_step(const rbtree* tree, const rbtree_node* node, int direction) {
    const int d = direction != 0;
    rbtree_node* n;
    if (node == NULL) {
        n = tree->root;
        if (n == NULL) return NULL;
        while (n->child[1 - d] != NULL) n = n->child[1 - d];
        return n;
    }
    if (node->child[d] != NULL) {
        n = node->child[d];
        while (n->child[1 - d] != NULL) n = n->child[1 - d];
        return n;
    }
    const rbtree_node* cur = node;
    void* pv = parent_of(cur);
    while (!is_tree(pv)) {
        rbtree_node* p = (rbtree_node*)pv;
        if (p->child[1 - d] == cur) return p;
        cur = p;
        pv = parent_of(p);
    }
    return NULL;
}
