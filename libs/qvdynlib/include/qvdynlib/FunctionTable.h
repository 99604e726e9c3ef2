// A table of run-time bound C functions generated from one list.
//
// A function set is written once, in binding order, as a list macro whose
// rows are X(name, result type, (parameters), (arguments)). From it:
//
//   QVDYNLIB_FUNCTION_TABLE(LIST)   inside the set's namespace: the pointer
//       type <name>_fn of every function, the enum Function of their slots,
//       FunctionType<Function::name>::type (the pointer type by slot),
//       kFunctionCount, and the declaration of kFunctionNames;
//   QVDYNLIB_FUNCTION_NAMES(LIST)   the initialiser of kFunctionNames;
//   LIST(QVDYNLIB_DECLARE_FUNCTION) in the interface: per function the pure
//       availability test has_<name>() and the pure forwarder <name>(...);
//   LIST(QVDYNLIB_FORWARD_FUNCTION) in the table class, whose pointers live
//       in `void* functions_[kFunctionCount]`: the test and the forwarder over
//       the function's slot.
//
// The slots, the symbol names and the order of binding all follow the list.
#ifndef QVDYNLIB_FUNCTIONTABLE_H
#define QVDYNLIB_FUNCTIONTABLE_H

#include <cstddef>

#define QVDYNLIB_FUNCTION_TYPE(name, result, parameters, arguments) using name##_fn = result(*) parameters;
#define QVDYNLIB_FUNCTION_SLOT(name, result, parameters, arguments) name,
#define QVDYNLIB_FUNCTION_NAME(name, result, parameters, arguments) #name,
#define QVDYNLIB_FUNCTION_TRAIT(name, result, parameters, arguments) \
    template <>                                                      \
    struct FunctionType<Function::name> {                            \
        using type = name##_fn;                                      \
    };

#define QVDYNLIB_FUNCTION_TABLE(LIST)                                              \
    LIST(QVDYNLIB_FUNCTION_TYPE)                                                   \
    enum class Function : std::size_t { LIST(QVDYNLIB_FUNCTION_SLOT) kEnd };       \
    template <Function F>                                                          \
    struct FunctionType;                                                           \
    LIST(QVDYNLIB_FUNCTION_TRAIT)                                                  \
    constexpr std::size_t kFunctionCount = static_cast<std::size_t>(Function::kEnd); \
    extern const char* const kFunctionNames[kFunctionCount];

#define QVDYNLIB_FUNCTION_NAMES(LIST) {LIST(QVDYNLIB_FUNCTION_NAME)}

#define QVDYNLIB_DECLARE_FUNCTION(name, result, parameters, arguments) \
    virtual bool has_##name() const noexcept = 0;                       \
    virtual result name parameters const = 0;

#define QVDYNLIB_FORWARD_FUNCTION(name, result, parameters, arguments)                                     \
    bool has_##name() const noexcept override {                                                             \
        return functions_[static_cast<std::size_t>(Function::name)] != nullptr;                             \
    }                                                                                                       \
    result name parameters const override {                                                                 \
        return reinterpret_cast<name##_fn>(functions_[static_cast<std::size_t>(Function::name)]) arguments; \
    }

#endif
