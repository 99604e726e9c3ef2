/* Stand-in for the installation's relocation library.
 *
 * get_relocated_dir maps a standard directory into a root the caller of the
 * process chooses, as a relocated installation would. It is steered by
 * environment variables of its own (the code that loads it reads none):
 *
 *   QVRELOCATIONS_STANDIN_ROOT           root put in front of the built-in
 *                                        default; unset: every answer is 0
 *   QVRELOCATIONS_STANDIN_NAMES          comma-separated names to relocate;
 *                                        unset: all names it knows
 *   QVRELOCATIONS_STANDIN_FAIL           a name answered with -1
 *   QVRELOCATIONS_STANDIN_UNTERMINATED   a name whose answer fills the whole
 *                                        buffer with 'x' and no NUL
 *   QVRELOCATIONS_STANDIN_LOG            file receiving one line per name
 *                                        asked (truncated on the first ask)
 *
 * Answers: 1 when the buffer holds the relocated directory, 0 when the
 * default stands, -1 for the failing name or a result that does not fit. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct row {
    const char* name;
    const char* defaultDir;
};

static const struct row rows[] = {
    {"prefixdir", "/usr"},          {"execprefixdir", "/usr"},
    {"bindir", "/usr/bin"},         {"sbindir", "/usr/sbin"},
    {"libdir", "/usr/lib"},         {"lib32dir", "/usr/lib"},
    {"lib64dir", "/usr/lib64"},     {"nativelibdir", "/usr/lib64"},
    {"multiarchlibdir", "/usr/lib/x86_64-linux-gnu"},
    {"libexecdir", "/usr/libexec"}, {"sharedstatedir", "/var/lib"},
    {"datarootdir", "/usr/share"},  {"datadir", "/usr/share"},
    {"sysconfdir", "/etc"},         {"localstatedir", "/var"},
    {"runstatedir", "/var/run"},    {"includedir", "/usr/include"},
    {"docdir", "/usr/share/doc"},   {"initddir", "/etc/init.d"},
};

static int logTruncated = 0;

static void logName(const char* name) {
    const char* path = getenv("QVRELOCATIONS_STANDIN_LOG");
    if (path == NULL || *path == '\0') return;
    FILE* file = fopen(path, logTruncated ? "a" : "w");
    if (file == NULL) return;
    logTruncated = 1;
    fprintf(file, "%s\n", name);
    fclose(file);
}

/* Whether `name` is one of the comma-separated names of `list`. */
static int listed(const char* list, const char* name) {
    const size_t length = strlen(name);
    const char* p = list;
    while (*p != '\0') {
        const char* comma = strchr(p, ',');
        const size_t itemLength = comma != NULL ? (size_t)(comma - p) : strlen(p);
        if (itemLength == length && strncmp(p, name, length) == 0) return 1;
        if (comma == NULL) break;
        p = comma + 1;
    }
    return 0;
}

static int isEnv(const char* variable, const char* name) {
    const char* value = getenv(variable);
    return value != NULL && strcmp(value, name) == 0;
}

__attribute__((visibility("default"))) int get_relocated_dir(const char* name, char* buffer, int bufferSize) {
    if (name == NULL || buffer == NULL || bufferSize <= 0) return -1;
    logName(name);
    if (isEnv("QVRELOCATIONS_STANDIN_FAIL", name)) return -1;
    if (isEnv("QVRELOCATIONS_STANDIN_UNTERMINATED", name)) {
        memset(buffer, 'x', (size_t)bufferSize);
        return 1;
    }
    const char* root = getenv("QVRELOCATIONS_STANDIN_ROOT");
    if (root == NULL) return 0;
    const char* names = getenv("QVRELOCATIONS_STANDIN_NAMES");
    if (names != NULL && !listed(names, name)) return 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        if (strcmp(rows[i].name, name) != 0) continue;
        const int written = snprintf(buffer, (size_t)bufferSize, "%s%s", root, rows[i].defaultDir);
        return written >= 0 && written < bufferSize ? 1 : -1;
    }
    return 0;
}
