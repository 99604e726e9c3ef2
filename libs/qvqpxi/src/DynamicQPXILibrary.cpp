/*
 * Binds the PXI query library at run time and implements QPXILibrary by calling through the bound
 * function pointers. The constructor loads the library file and looks up each name of
 * kFunctionNames in turn, storing the result in functions_ at the same index. callReporting and
 * callIfBound later find the entry for a Function value by that index. Operations with a status
 * report an unbound function there and return a null or zero result. Operations without a status
 * skip the call. The loaded library is closed only in the destructor.
 */
#include <qvqpxi/DynamicQPXILibrary.h>

#include <qvapal/status.h>
#include <qvdynlib/dynload.h>

namespace qvqpxi {

// Indexed like Function: callReporting turns F into the index of its name, and the constructor
// binds functions_[i] from kFunctionNames[i].
const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(QVQPXI_FUNCTIONS);

namespace {

// Reports an operation whose function is not bound.
void reportMissing(qverr::Status& status, std::size_t index) noexcept {
    // The site names this class and the invalidParameter constant, so the status points at the
    // wrapper and not at the loader.
    const qverr::SourceLocation site = {"DynamicQPXILibrary", __LINE__, qvapal::kComponentName,
                                        "qvapalerr_invalidParameter"};
    // When setCodeAt returns false the payload is left alone, so a status that does not take the
    // new code gets no symbol name either.
    if (!status.setCodeAt(kErrorMissingFunction, site)) return;
    char* cursor = status.payloadCursor(0);
    // Puts the missing function's name at the top level of the payload under qvdynlib_symbol, for
    // example qvqpxi_getItemContainer.
    status.addString(cursor, "qvdynlib_symbol", kFunctionNames[index]);
}

}  // namespace

// Loads by kLibraryName, with the same flags the path constructor uses.
DynamicQPXILibrary::DynamicQPXILibrary(qverr::Status& status) : DynamicQPXILibrary(kLibraryName, status) {}

DynamicQPXILibrary::DynamicQPXILibrary(const char* libraryFile, qverr::Status& status) {
    // An error already in the status means nothing is loaded and every function stays unbound; the
    // status keeps its code and payload.
    if (status.isError()) return;
    library_ = qvdynlib::load(libraryFile, kLoadFlags, status);
    // load has already reported the failure; with no library there is nothing to look up.
    if (library_ == nullptr) return;
    // Once the status holds an error a lookup does nothing: every later
    // function stays unbound and the status names the first miss.
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
        functions_[i] = qvdynlib::getSymbol(library_, kFunctionNames[i], status);
    }
}

DynamicQPXILibrary::~DynamicQPXILibrary() {
    if (library_ != nullptr) qvdynlib::close(library_);
}

// kFunctionCount itself and anything beyond answer false instead of reading outside functions_.
bool DynamicQPXILibrary::isBound(std::size_t index) const noexcept {
    return index < kFunctionCount && functions_[index] != nullptr;
}

// The library functions take the status pointer as their last argument, so it is appended after
// the forwarded arguments. When F is unbound, the call becomes a -52005 report plus `missing`; for
// example, an unbound getU32Attribute returns 0 with the status naming qvqpxi_getU32Attribute.
template <Function F, typename Result, typename... Arguments>
Result DynamicQPXILibrary::callReporting(Result missing, qverr::Status& status, Arguments... arguments) const {
    const auto function = pointer<F>();
    if (function == nullptr) {
        reportMissing(status, static_cast<std::size_t>(F));
        return missing;
    }
    return function(arguments..., &status);
}

// For the functions without a status: when unbound, the call is skipped silently, so close or
// destroyItemContainer on an unloaded library has no effect.
template <Function F, typename... Arguments>
void DynamicQPXILibrary::callIfBound(Arguments... arguments) const {
    const auto function = pointer<F>();
    if (function != nullptr) function(arguments...);
}

Handle DynamicQPXILibrary::openPXISession(std::uint32_t value, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_openPXISession>(Handle{}, status, value);
}

Handle DynamicQPXILibrary::openChassisByNumber(Handle session, std::uint32_t chassisNumber,
                                               qverr::Status& status) const {
    return callReporting<Function::qvqpxi_openChassisByNumber>(Handle{}, status, session, chassisNumber);
}

Handle DynamicQPXILibrary::openSlotByNumber(Handle chassis, std::uint32_t slotNumber, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_openSlotByNumber>(Handle{}, status, chassis, slotNumber);
}

Handle DynamicQPXILibrary::openDeviceByAddr(Handle session, const DeviceAddress* address,
                                            qverr::Status& status) const {
    return callReporting<Function::qvqpxi_openDeviceByAddr>(Handle{}, status, session, address);
}

Handle DynamicQPXILibrary::openContainingItem(Handle item, std::uint32_t itemKind, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_openContainingItem>(Handle{}, status, item, itemKind);
}

std::uint32_t DynamicQPXILibrary::getU32Attribute(Handle item, std::uint32_t attribute,
                                                  qverr::Status& status) const {
    return callReporting<Function::qvqpxi_getU32Attribute>(std::uint32_t{0}, status, item, attribute);
}

const char* DynamicQPXILibrary::getStringAttribute(Handle item, std::uint32_t attribute,
                                                   qverr::Status& status) const {
    // The cast makes Result const char* rather than std::nullptr_t, matching the return type.
    return callReporting<Function::qvqpxi_getStringAttribute>(static_cast<const char*>(nullptr), status, item, attribute);
}

Handle DynamicQPXILibrary::getItemContainer(Handle item, std::uint32_t containerKind, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_getItemContainer>(Handle{}, status, item, containerKind);
}

Handle DynamicQPXILibrary::duplicateItemContainer(Handle container, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_duplicateItemContainer>(Handle{}, status, container);
}

IteratorValue DynamicQPXILibrary::ItemIterator_begin(Handle container, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_ItemIterator_begin>(IteratorValue{}, status, container);
}

Handle DynamicQPXILibrary::ItemIterator_nextItem(Handle container, IteratorValue* iterator,
                                                 qverr::Status& status) const {
    // The iterator goes through as a pointer so the library can advance the caller's position.
    return callReporting<Function::qvqpxi_ItemIterator_nextItem>(Handle{}, status, container, iterator);
}

IteratorValue DynamicQPXILibrary::ItemIterator_end(Handle container, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_ItemIterator_end>(IteratorValue{}, status, container);
}

void DynamicQPXILibrary::destroyItemContainer(Handle container) const {
    callIfBound<Function::qvqpxi_destroyItemContainer>(container);
}

Handle DynamicQPXILibrary::duplicate(Handle item, qverr::Status& status) const {
    return callReporting<Function::qvqpxi_duplicate>(Handle{}, status, item);
}

void DynamicQPXILibrary::close(Handle item) const {
    callIfBound<Function::qvqpxi_close>(item);
}

std::uint32_t DynamicQPXILibrary::waitForSessionInvalidation(Handle session, std::uint32_t value,
                                                             qverr::Status& status) const {
    return callReporting<Function::qvqpxi_waitForSessionInvalidation>(std::uint32_t{0}, status, session, value);
}

void DynamicQPXILibrary::cancelWaitForInvalidation(Handle session) const {
    callIfBound<Function::qvqpxi_cancelWaitForInvalidation>(session);
}

}  // namespace qvqpxi
