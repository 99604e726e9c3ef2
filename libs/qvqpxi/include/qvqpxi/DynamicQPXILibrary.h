// The PXI query library "libqvqpxi.so.1", loaded and bound at run time.
//
// The library's 17 C functions (all beginning "qvqpxi_") are looked up by
// name, in table order, into the status given to the constructor. The lookup
// stops at the first missing name: that status then holds -52005 naming the
// missing symbol (or the loader's message when the library itself did not
// load), the earlier functions stay bound and the later ones do not. The
// constructor never throws for that; callers take the library only when the
// status is not negative afterwards.
//
// An operation whose function is not bound reports -52005 in its status and
// returns a null or zero result; one without a status does nothing. The
// library is closed when the object is destroyed, so every wrapper of
// <qvqpxi/Item.h> over it must be gone first.
#ifndef QVQPXI_DYNAMICQPXILIBRARY_H
#define QVQPXI_DYNAMICQPXILIBRARY_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>
#include <qvqpxi/QPXILibrary.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

// The library's functions in binding order, the order of the table's slots
// and of kFunctionNames: X(name, result, (parameters), (arguments)).
#define QVQPXI_FUNCTIONS(X) \
    X(qvqpxi_openPXISession, Handle, (std::uint32_t value, qverr::Status* status), (value, status)) \
    X(qvqpxi_openChassisByNumber, Handle, (Handle session, std::uint32_t chassisNumber, qverr::Status* status), (session, chassisNumber, status)) \
    X(qvqpxi_openSlotByNumber, Handle, (Handle chassis, std::uint32_t slotNumber, qverr::Status* status), (chassis, slotNumber, status)) \
    X(qvqpxi_openDeviceByAddr, Handle, (Handle session, const DeviceAddress* address, qverr::Status* status), (session, address, status)) \
    X(qvqpxi_openContainingItem, Handle, (Handle item, std::uint32_t itemKind, qverr::Status* status), (item, itemKind, status)) \
    X(qvqpxi_getU32Attribute, std::uint32_t, (Handle item, std::uint32_t attribute, qverr::Status* status), (item, attribute, status)) \
    X(qvqpxi_getStringAttribute, const char*, (Handle item, std::uint32_t attribute, qverr::Status* status), (item, attribute, status)) \
    X(qvqpxi_getItemContainer, Handle, (Handle item, std::uint32_t containerKind, qverr::Status* status), (item, containerKind, status)) \
    X(qvqpxi_duplicateItemContainer, Handle, (Handle container, qverr::Status* status), (container, status)) \
    X(qvqpxi_ItemIterator_begin, IteratorValue, (Handle container, qverr::Status* status), (container, status)) \
    X(qvqpxi_ItemIterator_nextItem, Handle, (Handle container, IteratorValue* iterator, qverr::Status* status), (container, iterator, status)) \
    X(qvqpxi_ItemIterator_end, IteratorValue, (Handle container, qverr::Status* status), (container, status)) \
    X(qvqpxi_destroyItemContainer, void, (Handle container), (container)) \
    X(qvqpxi_duplicate, Handle, (Handle item, qverr::Status* status), (item, status)) \
    X(qvqpxi_close, void, (Handle item), (item)) \
    X(qvqpxi_waitForSessionInvalidation, std::uint32_t, (Handle session, std::uint32_t value, qverr::Status* status), (session, value, status)) \
    X(qvqpxi_cancelWaitForInvalidation, void, (Handle session), (session))

namespace qvqpxi {

// The file name the library is loaded by (through the loader's search path).
constexpr char kLibraryName[] = "libqvqpxi.so.1";
// Immediate binding, symbols visible to libraries loaded later.
constexpr int kLoadFlags = RTLD_NOW | RTLD_GLOBAL;
static_assert(kLoadFlags == 0x102, "the library is loaded with RTLD_NOW | RTLD_GLOBAL");

QVDYNLIB_FUNCTION_TABLE(QVQPXI_FUNCTIONS)
static_assert(kFunctionCount == 17, "the library has 17 functions");

class DynamicQPXILibrary : public QPXILibrary {
public:
    // Loads kLibraryName and binds its functions, reporting into `status`;
    // with an error already in `status` nothing is loaded.
    explicit DynamicQPXILibrary(qverr::Status& status);
    ~DynamicQPXILibrary() override;
    DynamicQPXILibrary(const DynamicQPXILibrary&) = delete;
    DynamicQPXILibrary& operator=(const DynamicQPXILibrary&) = delete;

    bool isLoaded() const noexcept { return library_ != nullptr; }
    // Whether the function kFunctionNames[index] is bound (false for an
    // index out of range).
    bool isBound(std::size_t index) const noexcept;

    Handle openPXISession(std::uint32_t value, qverr::Status& status) const override;
    Handle openChassisByNumber(Handle session, std::uint32_t chassisNumber, qverr::Status& status) const override;
    Handle openSlotByNumber(Handle chassis, std::uint32_t slotNumber, qverr::Status& status) const override;
    Handle openDeviceByAddr(Handle session, const DeviceAddress* address, qverr::Status& status) const override;
    Handle openContainingItem(Handle item, std::uint32_t itemKind, qverr::Status& status) const override;
    std::uint32_t getU32Attribute(Handle item, std::uint32_t attribute, qverr::Status& status) const override;
    const char* getStringAttribute(Handle item, std::uint32_t attribute, qverr::Status& status) const override;
    Handle getItemContainer(Handle item, std::uint32_t containerKind, qverr::Status& status) const override;
    Handle duplicateItemContainer(Handle container, qverr::Status& status) const override;
    IteratorValue ItemIterator_begin(Handle container, qverr::Status& status) const override;
    Handle ItemIterator_nextItem(Handle container, IteratorValue* iterator, qverr::Status& status) const override;
    IteratorValue ItemIterator_end(Handle container, qverr::Status& status) const override;
    void destroyItemContainer(Handle container) const override;
    Handle duplicate(Handle item, qverr::Status& status) const override;
    void close(Handle item) const override;
    std::uint32_t waitForSessionInvalidation(Handle session, std::uint32_t value,
                                             qverr::Status& status) const override;
    void cancelWaitForInvalidation(Handle session) const override;

protected:
    // Loads the library from `libraryFile` instead of kLibraryName; for
    // tests that bind another build of it.
    DynamicQPXILibrary(const char* libraryFile, qverr::Status& status);

private:
    template <Function F>
    typename FunctionType<F>::type pointer() const noexcept {
        return reinterpret_cast<typename FunctionType<F>::type>(functions_[static_cast<std::size_t>(F)]);
    }
    // Calls F with `arguments` and the status; an unbound F reports -52005
    // in the status and gives `missing`.
    template <Function F, typename Result, typename... Arguments>
    Result callReporting(Result missing, qverr::Status& status, Arguments... arguments) const;
    // Calls F with `arguments` when it is bound.
    template <Function F, typename... Arguments>
    void callIfBound(Arguments... arguments) const;

    void* library_ = nullptr;
    void* functions_[kFunctionCount] = {};
};

}  // namespace qvqpxi

#endif
