/*
 * Holds glue between items and the host: a counted handle that keeps a binary image referenced,
 * conversion of UTF-8 text into a newly allocated host string, and mapping of the exception being
 * handled to an HRESULT. Error locations name this unit for the adapter's own raise sites.
 */
#include <qvcmn/unicode.h>
#include <qvapal/status.h>
#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/expert.h>
#include <vudevicpp/expertadapter.h>

#include <cstddef>
#include <cwchar>

namespace vudevicpp {
namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr char kAdapterUnit[] = "expertadapter";

}  // namespace

ExpertInfo::~ExpertInfo() = default;

BinaryImageHandle::BinaryImageHandle(IkzSysBinaryImage* image) noexcept : image_(image) {
    if (image_ != nullptr) image_->AddRef();
}

BinaryImageHandle::BinaryImageHandle(const BinaryImageHandle& other) noexcept : image_(other.image_) {
    if (image_ != nullptr) image_->AddRef();
}

BinaryImageHandle& BinaryImageHandle::operator=(const BinaryImageHandle& other) noexcept {
    // The new reference first: assigning a handle to itself must not free.
    if (other.image_ != nullptr) other.image_->AddRef();
    if (image_ != nullptr) image_->Release();
    image_ = other.image_;
    return *this;
}

BinaryImageHandle::~BinaryImageHandle() {
    if (image_ != nullptr) image_->Release();
}

// On any failure *out stays null; on success the caller owns the returned string, detached from
// result so it is not freed here.
HRESULT toNewBStr(const std::string& text, wchar_t** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
        const qv::cmn::WideString wide = toWideString(text);
        CqvBStr result(wide.c_str());
        if (static_cast<wchar_t*>(result) == nullptr) return E_OUTOFMEMORY;
        *out = result.Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        // Not UTF-8: nothing the host could be given.
        return E_FAIL;
    }
}

// Only valid inside a catch handler, since it rethrows the active exception to sort it. bad_alloc
// and HResultException both derive from std::exception, so they are caught before it or they would
// report E_FAIL; a thrown int is taken as the HRESULT itself.
HRESULT hresultOfCurrentException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const HResultException& e) {
        return e.hresult();
    } catch (const std::exception&) {
        return E_FAIL;
    } catch (int code) {
        return code;
    } catch (...) {
        return E_FAIL;
    }
}

// The adapter's own raise sites: this unit and the line that names them.
ErrorLocation noExpertLocation() noexcept { return ErrorLocation{kAdapterUnit, __LINE__, kComponent}; }

ErrorLocation noBagLocation() noexcept { return ErrorLocation{kAdapterUnit, __LINE__, kComponent}; }

}  // namespace vudevicpp
