/* A small reader of INI files with a plain C interface and integer result
 * codes. A document reads a whole file once and then answers lookups by
 * section and key; section and key names compare without regard to ASCII
 * case and to white space at their ends. Texts handed out by a lookup stay
 * valid until the document is loaded again or destroyed.
 *
 * A document is not synchronised (lookups move its shortcut to the section
 * found last): one thread at a time. */
#ifndef QVINI_INI_H
#define QVINI_INI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ini_document ini_document;

/* Result codes. */
enum {
    INI_OK = 0,
    INI_ERROR_REPOSITION = -1,     /* repositioning after the byte-order-mark test failed */
    INI_ERROR_UNICODE_BOM = -3,    /* UTF-16 or UTF-32 byte-order mark */
    INI_ERROR_NO_MEMORY = -12,     /* out of memory while loading */
    INI_ERROR_NO_FILE = -22,       /* no path, or the file's status cannot be read */
    INI_ERROR_OPEN = -5001,        /* the file exists but cannot be opened */
    INI_ERROR_READ = -5002,        /* read error of the stream */
    INI_ERROR_NOT_UINT32 = -5022,  /* the value is not an unsigned 32-bit number */
    INI_ERROR_NOT_BOOL = -5024     /* the value is neither "True" nor "False" */
};

/* A new empty document; NULL when flags is not 0 or memory runs out. */
ini_document* ini_create(int flags);
/* Frees the document with everything it holds; NULL is ignored. */
void ini_destroy(ini_document* document);

/* Discards what the document held and reads the file at path. Returns
 * INI_OK or a negative code. A load that fails before parsing (no file, a
 * byte-order mark of UTF-16/32) keeps the previous content; one that fails
 * while parsing keeps the sections read so far. Malformed lines are ignored,
 * never an error. */
int ini_load(ini_document* document, const char* path);

/* 1 and the name of section index (from 1), which becomes the shortcut
 * section; 0 when index is out of range. */
int ini_getSectionName(ini_document* document, int index, const char** name);
/* 1 when a section of that name exists, else 0. */
int ini_sectionExists(ini_document* document, const char* section);
/* 1 when the section and the key in it exist (whatever the value), else 0. */
int ini_keyExists(ini_document* document, const char* section, const char* key);
/* 1 and the value; 0 (value untouched) when the section or key is missing. */
int ini_getString(ini_document* document, const char* section, const char* key, const char** value);
/* 1 and the number; 0 when missing or blank; INI_ERROR_NOT_UINT32 when the
 * value is not a decimal number from 0 to 4294967295 (an optional "+",
 * surrounding white space allowed, any "-" refused). */
int ini_getUInt32(ini_document* document, const char* section, const char* key, uint32_t* value);
/* 1 with 1 for "True" and 1 with 0 for "False" (any case, white space at the
 * ends ignored); 0 when missing or blank; INI_ERROR_NOT_BOOL otherwise. */
int ini_getBool(ini_document* document, const char* section, const char* key, int* value);

#ifdef __cplusplus
}
#endif

#endif
