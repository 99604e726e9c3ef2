/* A small library that the loader tests open at run time. */
#define QVDT_EXPORT __attribute__((visibility("default")))

QVDT_EXPORT int qvdt_answer(void) { return 42; }

QVDT_EXPORT int qvdt_add(int a, int b) { return a + b; }

QVDT_EXPORT const char* qvdt_name(void) { return "qvdynlib test library"; }

/* A defined symbol whose address is 0: the loader finds it, yet there is
   nothing to call. */
__asm__(".globl qvdt_null_address\n\t.set qvdt_null_address, 0");
