// Some tests ask for impossible allocation sizes: the sanitizers' allocators
// must answer those with null, as the system allocator does.
#define QVXLATOR_SANITIZER_OPTIONS extern "C" __attribute__((visibility("default"), used)) const char*

QVXLATOR_SANITIZER_OPTIONS __asan_default_options() { return "allocator_may_return_null=1"; }
QVXLATOR_SANITIZER_OPTIONS __tsan_default_options() { return "allocator_may_return_null=1"; }
