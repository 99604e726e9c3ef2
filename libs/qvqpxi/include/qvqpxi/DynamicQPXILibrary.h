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

#include <qverr/status.h>
#include <qvqpxi/QPXILibrary.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

namespace qvqpxi {

// The file name the library is loaded by (through the loader's search path).
constexpr char kLibraryName[] = "libqvqpxi.so.1";
// Immediate binding, symbols visible to libraries loaded later.
constexpr int kLoadFlags = RTLD_NOW | RTLD_GLOBAL;
static_assert(kLoadFlags == 0x102, "the library is loaded with RTLD_NOW | RTLD_GLOBAL");

// The C signatures of the library's functions, in binding order.
using qvqpxi_openPXISession_fn = Handle (*)(std::uint32_t value, qverr::Status* status);
using qvqpxi_openChassisByNumber_fn = Handle (*)(Handle session, std::uint32_t chassisNumber, qverr::Status* status);
using qvqpxi_openSlotByNumber_fn = Handle (*)(Handle chassis, std::uint32_t slotNumber, qverr::Status* status);
using qvqpxi_openDeviceByAddr_fn = Handle (*)(Handle session, const DeviceAddress* address, qverr::Status* status);
using qvqpxi_openContainingItem_fn = Handle (*)(Handle item, std::uint32_t itemKind, qverr::Status* status);
using qvqpxi_getU32Attribute_fn = std::uint32_t (*)(Handle item, std::uint32_t attribute, qverr::Status* status);
using qvqpxi_getStringAttribute_fn = const char* (*)(Handle item, std::uint32_t attribute, qverr::Status* status);
using qvqpxi_getItemContainer_fn = Handle (*)(Handle item, std::uint32_t containerKind, qverr::Status* status);
using qvqpxi_duplicateItemContainer_fn = Handle (*)(Handle container, qverr::Status* status);
using qvqpxi_ItemIterator_begin_fn = IteratorValue (*)(Handle container, qverr::Status* status);
using qvqpxi_ItemIterator_nextItem_fn = Handle (*)(Handle container, IteratorValue* iterator, qverr::Status* status);
using qvqpxi_ItemIterator_end_fn = IteratorValue (*)(Handle container, qverr::Status* status);
using qvqpxi_destroyItemContainer_fn = void (*)(Handle container);
using qvqpxi_duplicate_fn = Handle (*)(Handle item, qverr::Status* status);
using qvqpxi_close_fn = void (*)(Handle item);
using qvqpxi_waitForSessionInvalidation_fn = std::uint32_t (*)(Handle session, std::uint32_t value,
                                                               qverr::Status* status);
using qvqpxi_cancelWaitForInvalidation_fn = void (*)(Handle session);

constexpr std::size_t kFunctionCount = 17;
// The symbol names, in binding order.
extern const char* const kFunctionNames[kFunctionCount];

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
    void* library_ = nullptr;
    qvqpxi_openPXISession_fn openPXISession_ = nullptr;
    qvqpxi_openChassisByNumber_fn openChassisByNumber_ = nullptr;
    qvqpxi_openSlotByNumber_fn openSlotByNumber_ = nullptr;
    qvqpxi_openDeviceByAddr_fn openDeviceByAddr_ = nullptr;
    qvqpxi_openContainingItem_fn openContainingItem_ = nullptr;
    qvqpxi_getU32Attribute_fn getU32Attribute_ = nullptr;
    qvqpxi_getStringAttribute_fn getStringAttribute_ = nullptr;
    qvqpxi_getItemContainer_fn getItemContainer_ = nullptr;
    qvqpxi_duplicateItemContainer_fn duplicateItemContainer_ = nullptr;
    qvqpxi_ItemIterator_begin_fn ItemIterator_begin_ = nullptr;
    qvqpxi_ItemIterator_nextItem_fn ItemIterator_nextItem_ = nullptr;
    qvqpxi_ItemIterator_end_fn ItemIterator_end_ = nullptr;
    qvqpxi_destroyItemContainer_fn destroyItemContainer_ = nullptr;
    qvqpxi_duplicate_fn duplicate_ = nullptr;
    qvqpxi_close_fn close_ = nullptr;
    qvqpxi_waitForSessionInvalidation_fn waitForSessionInvalidation_ = nullptr;
    qvqpxi_cancelWaitForInvalidation_fn cancelWaitForInvalidation_ = nullptr;
};

}  // namespace qvqpxi

#endif
