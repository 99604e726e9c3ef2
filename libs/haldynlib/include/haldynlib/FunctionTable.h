// A table of run-time bound C functions generated from one list.
//
// A function set is written once, in binding order, as a list macro whose
// rows are X(name, result type, (parameters), (arguments)). From it:
//
//   HALDYNLIB_FUNCTION_TABLE(LIST)   inside the set's namespace: the pointer
//       type <name>_fn of every function, the enum Function of their slots,
//       kFunctionCount, and the declaration of kFunctionNames;
//   HALDYNLIB_FUNCTION_NAMES(LIST)   the initialiser of kFunctionNames;
//   LIST(HALDYNLIB_DECLARE_FUNCTION) in the interface: per function the pure
//       availability test has_<name>() and the pure forwarder <name>(...);
//   LIST(HALDYNLIB_FORWARD_FUNCTION) in the table class, whose pointers live
//       in `void* functions_[kFunctionCount]`: the test and the forwarder over
//       the function's slot.
//
// The slots, the symbol names and the order of binding all follow the list.
#ifndef HALDYNLIB_FUNCTIONTABLE_H
#define HALDYNLIB_FUNCTIONTABLE_H

#include <cstddef>

#define HALDYNLIB_FUNCTION_TYPE(name, result, parameters, arguments) using name##_fn = result(*) parameters;
#define HALDYNLIB_FUNCTION_SLOT(name, result, parameters, arguments) name,
#define HALDYNLIB_FUNCTION_NAME(name, result, parameters, arguments) #name,

#define HALDYNLIB_FUNCTION_TABLE(LIST)                                              \
    LIST(HALDYNLIB_FUNCTION_TYPE)                                                   \
    enum class Function : std::size_t { LIST(HALDYNLIB_FUNCTION_SLOT) kEnd };       \
    constexpr std::size_t kFunctionCount = static_cast<std::size_t>(Function::kEnd); \
    extern const char* const kFunctionNames[kFunctionCount];

#define HALDYNLIB_FUNCTION_NAMES(LIST) {LIST(HALDYNLIB_FUNCTION_NAME)}

#define HALDYNLIB_DECLARE_FUNCTION(name, result, parameters, arguments) \
    virtual bool has_##name() const noexcept = 0;                       \
    virtual result name parameters const = 0;

#define HALDYNLIB_FORWARD_FUNCTION(name, result, parameters, arguments)                                     \
    bool has_##name() const noexcept override {                                                             \
        return functions_[static_cast<std::size_t>(Function::name)] != nullptr;                             \
    }                                                                                                       \
    result name parameters const override {                                                                 \
        return reinterpret_cast<name##_fn>(functions_[static_cast<std::size_t>(Function::name)]) arguments; \
    }

#endif
