// Exceptions that carry a host HRESULT inside the framework binding.
//
// Failures that already mean something to the host (an unknown item, a mode
// an item does not support, a rejected value, a name in use) travel as
// vudevicpp::HResultException or one of its subclasses; the adapter answers
// the host with the carried HRESULT unchanged. Each exception also carries
// its raise site as error information: one JSON object with "file", "line"
// and, when the location has one, "component".
#ifndef VUDEVICPP_HRESULTEXCEPTION_H
#define VUDEVICPP_HRESULTEXCEPTION_H

#include <kzsys/kzsystypes.h>
#include <qverr/json.h>
#include <qverr/status.h>

#include <cstdint>
#include <exception>
#include <string>

namespace vudevicpp {

// One raise site, kept in constant data.
struct ErrorLocation {
    const char* file;       // source file of the raise site, as the build recorded it
    std::int32_t line;      // line of the raise site
    const char* component;  // component name, or null
};

class HResultException : public virtual std::exception {
  public:
    // hr is a failure code; the message starts empty.
    HResultException(HRESULT hr, const ErrorLocation& location);
    HResultException(const HResultException& other);
    HResultException& operator=(const HResultException&) = delete;
    ~HResultException() override;

    // The message in UTF-8; empty unless the thrower supplied one.
    const char* what() const noexcept override;
    // The error information as JSON text; null when it could not be built.
    virtual const char* errorInfo() const noexcept;

    HRESULT hresult() const noexcept { return status_.code; }
    // The status whose code is the HRESULT and whose payload is the error
    // information.
    const qverr::Status& status() const noexcept { return status_; }

  private:
    friend void throwIfFailed(HRESULT, const ErrorLocation&, const wchar_t*);
    HResultException(HRESULT hr, const ErrorLocation& location, std::string message);

    qverr::Status status_;
    std::string message_;
};

// A general failure.
class FailException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x80004005u);
    explicit FailException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// An operation the item or expert does not implement.
class NotImplException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x80004001u);
    explicit NotImplException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// A bag argument without the bag interface, an unknown notification kind.
class UnexpectedException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x8000FFFFu);
    explicit UnexpectedException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// An item name that is not known.
class ItemNotExistException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x80040375u);
    explicit ItemNotExistException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// A reset, self-test or delete mode that the item does not support.
class InvalidModeException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x80040376u);
    explicit InvalidModeException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// Requested properties are being updated asynchronously.
class RefreshPendingException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x80040377u);
    explicit RefreshPendingException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// A name that is already in use.
class NameCollisionException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x8004037Bu);
    explicit NameCollisionException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// An item that cannot be deleted because other items depend on it.
class NameHasDependenciesException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x8004037Eu);
    explicit NameHasDependenciesException(const ErrorLocation& location)
        : HResultException(kHResult, location) {}
};

// A property value that is not acceptable.
class ValidationValueException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x8004037Fu);
    explicit ValidationValueException(const ErrorLocation& location) : HResultException(kHResult, location) {}
};

// A calibration credential that is not accepted.
class InvCalCredentialsException : public HResultException {
  public:
    static constexpr HRESULT kHResult = static_cast<HRESULT>(0x8004038Eu);
    explicit InvCalCredentialsException(const ErrorLocation& location)
        : HResultException(kHResult, location) {}
};

// Appends "file", "line" and, when the component is not null, "component" at
// cursor, growing the buffer through grower. Returns the cursor after the
// last member, or null when the payload could not grow (it stays well formed).
char* writeErrorLocation(char* cursor, const qverr::json::Grower& grower,
                         const ErrorLocation& location) noexcept;

// Returns when hr is not negative. Otherwise throws HResultException (the
// base class) with hr and location; a given message becomes its what() in
// UTF-8 (characters without a UTF-8 form become "?").
void throwIfFailed(HRESULT hr, const ErrorLocation& location, const wchar_t* message = nullptr);

}  // namespace vudevicpp

#endif  // VUDEVICPP_HRESULTEXCEPTION_H
