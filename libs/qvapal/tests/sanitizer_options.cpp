// The allocation-failure tests ask for impossible sizes: the sanitizers'
// allocators must answer those with null, as the system allocator does.
#define QV_SANITIZER_OPTIONS extern "C" __attribute__((visibility("default"), used)) const char*

QV_SANITIZER_OPTIONS __asan_default_options() { return "allocator_may_return_null=1"; }
QV_SANITIZER_OPTIONS __tsan_default_options() { return "allocator_may_return_null=1"; }
