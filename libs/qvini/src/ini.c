/*
 * Parses an INI file into a document whose sections keep file order, each holding a singly linked
 * list of copied key names and values. ini_load rejects UTF-16 and UTF-32 byte-order marks and
 * reads the file in chunks through ini_reader. ini_readLines splits the bytes into lines, and
 * ini_parseLine turns each line into sections and keys. After all lines are read, ini_joinSection
 * folds runs of keys named like "Name Line1", "Name Line2" into one key. Lookups go through
 * ini_findSection, which tries the shortcut section first and moves it to each section found, and
 * then through ini_findKey.
 */
#define _GNU_SOURCE
#include <qvini/ini.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* The file is read in chunks of this many bytes. */
#define INI_CHUNK 2084
/* The line buffer starts at this size and doubles as needed. */
#define INI_FIRST_LINE 256

typedef struct ini_key {
    char* name;
    char* value;
    struct ini_key* next;
} ini_key;

typedef struct ini_section {
    char* name;
    ini_key* keys;
    struct ini_section* next;
} ini_section;

struct ini_document {
    ini_section* sections;
    ini_section* shortcut; /* the section found last; cleared by every load */
    /* Fixed at creation; nothing in the system changes them: duplicates
     * merge, names compare without regard to case, and the options word 2
     * (a value enclosed in double quotes loses them). */
    int mergeDuplicates;
    int caseSensitive;
    unsigned options;
};

/* ------------------------------------------------------------------ texts */

/* White space of the "C" locale, whatever the process locale is. */
static int ini_isSpace(unsigned char c)
{
    /* The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return. */
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static unsigned char ini_upper(unsigned char c)
{
    /* Only ASCII letters change; bytes above 127 compare as they are. */
    return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c;
}

/* The text without white space at its ends, as [*first, *last). */
static void ini_trim(const char* text, const char** first, const char** last)
{
    const char* f = text;
    const char* l = text + strlen(text);
    while (f < l && ini_isSpace((unsigned char)*f)) ++f;
    while (l > f && ini_isSpace((unsigned char)l[-1])) --l;
    *first = f;
    *last = l;
}

/* Names are equal when they match, ignoring white space at their ends and,
 * unless case-sensitive, the case of ASCII letters. */
static int ini_namesEqual(const ini_document* document, const char* a, const char* b)
{
    const char *af, *al, *bf, *bl;
    /* A null on either side never matches, so a nameless section or key is never found. */
    if (a == NULL || b == NULL) return 0;
    ini_trim(a, &af, &al);
    ini_trim(b, &bf, &bl);
    /* After trimming, names of different lengths cannot match; " ab " and "AB" are equal when case
       is ignored. */
    if (al - af != bl - bf) return 0;
    for (; af < al; ++af, ++bf) {
        unsigned char x = (unsigned char)*af, y = (unsigned char)*bf;
        if (!document->caseSensitive) {
            x = ini_upper(x);
            y = ini_upper(y);
        }
        if (x != y) return 0;
    }
    return 1;
}

static char* ini_copyRange(const char* first, const char* last)
{
    const size_t n = (size_t)(last - first);
    /* The caller owns the copy; null means out of memory. */
    char* copy = malloc(n + 1);
    if (copy == NULL) return NULL;
    memcpy(copy, first, n);
    copy[n] = '\0';
    return copy;
}

/* -------------------------------------------------------------- structure */

static void ini_freeKeys(ini_key* key)
{
    while (key != NULL) {
        ini_key* next = key->next;
        free(key->name);
        free(key->value);
        free(key);
        key = next;
    }
}

static void ini_freeSections(ini_document* document)
{
    ini_section* section = document->sections;
    while (section != NULL) {
        ini_section* next = section->next;
        ini_freeKeys(section->keys);
        free(section->name);
        free(section);
        section = next;
    }
    document->sections = NULL;
    /* Cleared with the lists so no lookup can reach a freed section through the shortcut. */
    document->shortcut = NULL;
}

static ini_section* ini_findSection(ini_document* document, const char* name)
{
    ini_section* section;
    if (document == NULL || name == NULL) return NULL;
    /* The shortcut spares a walk of the list when several lookups in a row use the same section. */
    if (document->shortcut != NULL && ini_namesEqual(document, document->shortcut->name, name))
        return document->shortcut;
    for (section = document->sections; section != NULL; section = section->next) {
        if (ini_namesEqual(document, section->name, name)) {
            document->shortcut = section;
            return section;
        }
    }
    return NULL;
}

static ini_key* ini_findKey(const ini_document* document, ini_section* section, const char* name)
{
    ini_key* key;
    if (section == NULL || name == NULL) return NULL;
    /* Returns the first key of that name in list order; with duplicates merged there is at most
       one. */
    for (key = section->keys; key != NULL; key = key->next)
        if (ini_namesEqual(document, key->name, name)) return key;
    return NULL;
}

/* ------------------------------------------------------------ line parsing */

typedef struct {
    ini_document* document;
    ini_section* current;   /* section of the lines read now; NULL before the first header */
    /* Tail of the section list, so new sections are appended in file order without walking the
       list. */
    ini_section* lastSection;
} ini_parser;

/* Handles one line (NUL-terminated). Returns 0 or INI_ERROR_NO_MEMORY. */
static int ini_parseLine(ini_parser* parser, char* line)
{
    ini_document* document = parser->document;
    char* p = line;
    while (*p != '\0' && ini_isSpace((unsigned char)*p)) ++p;
    /* Blank lines, and lines whose first byte after white space is ';', are skipped. */
    if (*p == '\0' || *p == ';') return 0;

    if (*p == '[') {
        char* first = p + 1;
        char* close;
        char* last;
        ini_section* section = NULL;
        while (*first != '\0' && ini_isSpace((unsigned char)*first)) ++first;
        /* The name ends at the first ']' and anything after it is ignored; a header without ']',
           or with only white space inside, is skipped. */
        close = strchr(first, ']');
        if (close == NULL) return 0;
        last = close;
        while (last > first && ini_isSpace((unsigned char)last[-1])) --last;
        if (last == first) return 0;
        *last = '\0';
        /* The name was cut at last just above, so only it is compared; a repeated header reuses
           the earlier section, and the keys that follow are appended to that section's list. */
        if (document->mergeDuplicates) {
            for (section = document->sections; section != NULL; section = section->next)
                if (ini_namesEqual(document, section->name, first)) break;
        }
        if (section == NULL) {
            section = calloc(1, sizeof *section);
            if (section == NULL) return INI_ERROR_NO_MEMORY;
            section->name = ini_copyRange(first, last);
            if (section->name == NULL) {
                free(section);
                return INI_ERROR_NO_MEMORY;
            }
            if (parser->lastSection == NULL)
                document->sections = section;
            else
                parser->lastSection->next = section;
            parser->lastSection = section;
        }
        parser->current = section;
        return 0;
    }

    {
        /* The key ends at the first '=', so a value may itself contain '='; lines without '=' are
           ignored. */
        char* equals = strchr(p, '=');
        char* keyLast;
        const char* valueFirst;
        const char* valueLast;
        size_t valueLength;
        ini_key* key;
        ini_key** tail;
        char* value;
        if (equals == NULL) return 0;
        keyLast = equals;
        while (keyLast > p && ini_isSpace((unsigned char)keyLast[-1])) --keyLast;
        if (keyLast == p) return 0;
        ini_trim(equals + 1, &valueFirst, &valueLast);
        valueLength = (size_t)(valueLast - valueFirst);
        /* Keys with an empty value, an empty name, or no preceding header are dropped without
           error. */
        if (valueLength == 0) return 0;
        if (parser->current == NULL) return 0;
        /* Enclosing double quotes go; the inner text keeps its white space. */
        if ((document->options & 2u) && valueLength >= 2 && valueFirst[0] == '"' &&
            valueLast[-1] == '"') {
            /* The check before this needs at least two bytes, so a lone '"' stays; a quoted value
               of two spaces, a and a space keeps all of those four bytes, and "" becomes an empty
               value. */
            ++valueFirst;
            --valueLast;
        }
        *keyLast = '\0';
        value = ini_copyRange(valueFirst, valueLast);
        if (value == NULL) return INI_ERROR_NO_MEMORY;
        /* p now ends at keyLast, so the lookup compares the trimmed key name. */
        key = document->mergeDuplicates ? ini_findKey(document, parser->current, p) : NULL;
        if (key != NULL) {
            /* The last occurrence wins; the key keeps its first position. */
            free(key->value);
            key->value = value;
            return 0;
        }
        key = calloc(1, sizeof *key);
        if (key == NULL) {
            free(value);
            return INI_ERROR_NO_MEMORY;
        }
        key->name = ini_copyRange(p, keyLast);
        if (key->name == NULL) {
            free(value);
            free(key);
            return INI_ERROR_NO_MEMORY;
        }
        key->value = value;
        /* Walks to the end of the key list so that keys keep file order. */
        for (tail = &parser->current->keys; *tail != NULL; tail = &(*tail)->next) {
        }
        *tail = key;
        return 0;
    }
}

/* ---------------------------------------------------------- joining lines */

/* Length of the base name when name ends in " Line" and a decimal number
 * (" Line" taken at its first occurrence), with the number in *number;
 * -1 otherwise. */
static long ini_lineSuffix(const char* name, unsigned long* number)
{
    /* Example: "Text Line12" gives base 4 and number 12, while "Text Line" and "Text Line1a" give
       -1. */
    const char* marker = strstr(name, " Line");
    const char* digits;
    unsigned long value = 0;
    if (marker == NULL) return -1;
    digits = marker + 5;
    if (*digits == '\0') return -1;
    for (; *digits != '\0'; ++digits) {
        if (*digits < '0' || *digits > '9') return -1;
        /* Refuses the digit that would push the value above 4294967295, before the multiplication
           can pass that bound. */
        if (value > (0xFFFFFFFFul - (unsigned long)(*digits - '0')) / 10) return -1;
        value = value * 10 + (unsigned long)(*digits - '0');
    }
    *number = value;
    return (long)(marker - name);
}

static int ini_joinSection(ini_section* section)
{
    ini_key* key = section->keys;
    while (key != NULL) {
        unsigned long number = 0;
        const long base = ini_lineSuffix(key->name, &number);
        ini_key* end;
        size_t total;
        char* joined;
        char* name;
        /* Only a key numbered 1 opens a run; other keys outside a run stay as they are. */
        if (base < 0 || number != 1) {
            key = key->next;
            continue;
        }
        /* The run: this key and the directly following keys numbered other
         * than 1. */
        total = strlen(key->value);
        /* Any numbered key other than 1 extends the run, whatever its base name or number order;
           the next key numbered 1 or an unnumbered key ends it. */
        for (end = key->next; end != NULL; end = end->next) {
            unsigned long n = 0;
            if (ini_lineSuffix(end->name, &n) < 0 || n == 1) break;
            total += strlen(end->value);
        }
        /* Both allocations come before anything is freed, so a failure leaves this section
           unchanged. */
        joined = malloc(total + 1);
        name = ini_copyRange(key->name, key->name + base);
        if (joined == NULL || name == NULL) {
            free(joined);
            free(name);
            return INI_ERROR_NO_MEMORY;
        }
        {
            size_t at = 0;
            ini_key* part;
            /* Values are concatenated with no separator: "Msg Line1=ab" and "Msg Line2=cd" become
               "Msg" with "abcd"; white space at the ends of each part was already trimmed when
               parsing. */
            for (part = key; part != end; part = part->next) {
                const size_t n = strlen(part->value);
                memcpy(joined + at, part->value, n);
                at += n;
            }
            joined[at] = '\0';
        }
        {
            ini_key* part = key->next;
            while (part != end) {
                ini_key* next = part->next;
                free(part->name);
                free(part->value);
                free(part);
                part = next;
            }
        }
        free(key->name);
        free(key->value);
        key->name = name;
        key->value = joined;
        /* The first key of the run takes the base name and the joined value and links past the
           freed keys; the loop resumes at the key that ended the run. */
        key->next = end;
        key = end;
    }
    return 0;
}

/* ---------------------------------------------------------------- reading */

typedef struct {
    FILE* file;
    char chunk[INI_CHUNK];
    /* have counts the bytes in chunk and at indexes the next one to hand out; failed stays set
       once a read error is seen. */
    size_t have;
    size_t at;
    int failed;
} ini_reader;

/* The next byte, or EOF at the end of the stream or on a read error. */
static int ini_nextByte(ini_reader* reader)
{
    if (reader->at == reader->have) {
        /* Only a zero-byte fread ends the stream; ferror then tells a read error from the end of
           the file. */
        reader->have = fread(reader->chunk, 1, INI_CHUNK, reader->file);
        reader->at = 0;
        if (reader->have == 0) {
            if (ferror(reader->file)) reader->failed = 1;
            return EOF;
        }
    }
    return (unsigned char)reader->chunk[reader->at++];
}

static int ini_isTerminator(int c)
{
    return c == '\n' || c == '\r' || c == '\0';
}

/* Reads the lines and hands each to the parser. A line ends at LF, CR or
 * NUL; a terminator right after a line end that differs from it (CR LF,
 * LF CR) is the second half of a pair and is skipped, while two equal
 * terminators end two lines. Lines have no length limit. */
static int ini_readLines(ini_reader* reader, ini_parser* parser)
{
    size_t size = INI_FIRST_LINE;
    char* line = malloc(size);
    int previous = '\0'; /* the terminator that ended the previous line */
    int pairing = 1;      /* whether the next byte may complete a pair */
    int result = 0;
    if (line == NULL) return INI_ERROR_NO_MEMORY;
    for (;;) {
        size_t length = 0;
        int c = ini_nextByte(reader);
        if (c == EOF) break;
        /* After "a\r", the '\n' that follows differs and is skipped as the second half of a pair,
           while in "a\n\nb" the second '\n' ends an empty line; because previous starts as NUL,
           one CR or LF at the very start of the file is also skipped. */
        if (pairing && ini_isTerminator(c) && c != previous) {
            pairing = 0;
            continue;
        }
        while (c != EOF && !ini_isTerminator(c)) {
            /* Keeps one byte free for the NUL written after the loop. */
            if (length + 1 >= size) {
                char* grown = realloc(line, size * 2);
                if (grown == NULL) {
                    result = INI_ERROR_NO_MEMORY;
                    break;
                }
                line = grown;
                size *= 2;
            }
            line[length++] = (char)c;
            c = ini_nextByte(reader);
        }
        if (result != 0) break;
        line[length] = '\0';
        result = ini_parseLine(parser, line);
        /* A last line without a terminator is still parsed before the loop ends. */
        if (result != 0 || c == EOF) break;
        previous = c;
        pairing = 1;
    }
    free(line);
    /* A read error is reported only when parsing itself succeeded; lines read before the error
       stay parsed. */
    if (result == 0 && reader->failed) result = INI_ERROR_READ;
    return result;
}

/* ------------------------------------------------------------- interface */

ini_document* ini_create(int flags)
{
    ini_document* document;
    if (flags != 0) return NULL;
    document = calloc(1, sizeof *document);
    if (document == NULL) return NULL;
    document->mergeDuplicates = 1;
    document->caseSensitive = 0;
    /* Option 2 turns on quote stripping in ini_parseLine; these three settings are assigned only
       here. */
    document->options = 2;
    return document;
}

void ini_destroy(ini_document* document)
{
    if (document == NULL) return;
    ini_freeSections(document);
    free(document);
}

int ini_load(ini_document* document, const char* path)
{
    struct stat status;
    FILE* file;
    unsigned char head[4];
    size_t got;
    long skip = 0;
    int result;
    ini_parser parser;
    ini_section* section;
    ini_reader* reader;

    /* stat comes first, so a missing file gives INI_ERROR_NO_FILE while an existing file that
       cannot be opened gives INI_ERROR_OPEN. */
    if (document == NULL || path == NULL || stat(path, &status) != 0) return INI_ERROR_NO_FILE;
    /* The "e" mode flag, a glibc extension, opens the file with close-on-exec. */
    file = fopen(path, "rbe");
    if (file == NULL) return INI_ERROR_OPEN;

    got = fread(head, 1, sizeof head, file);
    if (got < sizeof head && ferror(file)) {
        fclose(file);
        return INI_ERROR_READ;
    }
    /* UTF-32 marks are tested on four bytes and UTF-16 marks on two; a file shorter than a mark
       cannot match it. */
    if ((got == 4 && ((head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0) ||
                      (head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF))) ||
        (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))) {
        fclose(file);
        return INI_ERROR_UNICODE_BOM;
    }
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) skip = 3;
    /* Moves back over the up to four bytes just read, or to just past a UTF-8 mark, which is
       dropped. */
    if (fseek(file, skip, SEEK_SET) != 0) {
        fclose(file);
        return INI_ERROR_REPOSITION;
    }

    reader = malloc(sizeof *reader);
    if (reader == NULL) {
        fclose(file);
        return INI_ERROR_NO_MEMORY;
    }
    reader->file = file;
    reader->have = 0;
    reader->at = 0;
    reader->failed = 0;

    /* The old content goes only at this point, after every check that can fail before parsing. */
    ini_freeSections(document);
    parser.document = document;
    parser.current = NULL;
    parser.lastSection = NULL;
    result = ini_readLines(reader, &parser);
    free(reader);
    fclose(file);
    /* On a parse failure the sections read so far stay, with no keys joined. */
    if (result != 0) return result;
    for (section = document->sections; section != NULL; section = section->next) {
        /* Joining runs section by section after all lines are read; a failure leaves the earlier
           sections joined and the later ones not. */
        result = ini_joinSection(section);
        if (result != 0) return result;
    }
    return INI_OK;
}

int ini_getSectionName(ini_document* document, int index, const char** name)
{
    ini_section* section;
    int i = 1;
    /* Indexes count from 1; zero or a negative index gives 0. */
    if (document == NULL || index < 1) return 0;
    for (section = document->sections; section != NULL; section = section->next, ++i) {
        if (i == index) {
            /* The section found becomes the shortcut, so lookups in it that follow skip the walk
               of the list. */
            document->shortcut = section;
            if (name != NULL) *name = section->name;
            return 1;
        }
    }
    return 0;
}

int ini_sectionExists(ini_document* document, const char* section)
{
    return ini_findSection(document, section) != NULL;
}

int ini_keyExists(ini_document* document, const char* section, const char* key)
{
    return ini_findKey(document, ini_findSection(document, section), key) != NULL;
}

int ini_getString(ini_document* document, const char* section, const char* key, const char** value)
{
    ini_key* found = ini_findKey(document, ini_findSection(document, section), key);
    if (found == NULL) return 0;
    if (value != NULL) *value = found->value;
    return 1;
}

int ini_getUInt32(ini_document* document, const char* section, const char* key, uint32_t* value)
{
    const char* text;
    const char *p, *last;
    unsigned long long number = 0;
    if (!ini_getString(document, section, key, &text)) return 0;
    ini_trim(text, &p, &last);
    if (p == last) return 0;
    /* A leading '-' is refused, even in "-0". */
    if (*p == '-') return INI_ERROR_NOT_UINT32;
    if (*p == '+') ++p;
    if (p == last) return INI_ERROR_NOT_UINT32;
    for (; p < last; ++p) {
        if (*p < '0' || *p > '9') return INI_ERROR_NOT_UINT32;
        number = number * 10 + (unsigned)(*p - '0');
        /* Checked after each digit: number was at most 4294967295 before, so number * 10 + 9 fits
           in 64 bits; "4294967296" fails at its last digit, and leading zeros are accepted. */
        if (number > 0xFFFFFFFFull) return INI_ERROR_NOT_UINT32;
    }
    if (value != NULL) *value = (uint32_t)number;
    return 1;
}

int ini_getBool(ini_document* document, const char* section, const char* key, int* value)
{
    const char* text;
    const char *p, *last;
    size_t n;
    size_t i;
    if (!ini_getString(document, section, key, &text)) return 0;
    ini_trim(text, &p, &last);
    n = (size_t)(last - p);
    if (n == 0) return 0;
    {
        /* The word's index is also the result: FALSE gives 0 and TRUE gives 1. */
        static const char* const words[2] = {"FALSE", "TRUE"};
        int w;
        for (w = 0; w < 2; ++w) {
            if (n != strlen(words[w])) continue;
            /* Only the input is uppercased, since both words are already uppercase. */
            for (i = 0; i < n; ++i)
                if (ini_upper((unsigned char)p[i]) != (unsigned char)words[w][i]) break;
            if (i == n) {
                if (value != NULL) *value = w;
                return 1;
            }
        }
    }
    return INI_ERROR_NOT_BOOL;
}
