/*
 * Turns a status into readable text by calling a formatter with weaker and weaker requests: the
 * caller's flags, then without nested translation, then static text only, then static text for a
 * bare status that carries only the code. The last formatter failure is appended after any text it
 * produced. getStatusDescription wraps this for std::string callers: it creates a session held by
 * SessionOwner, uses the json1 raw-text formatter and passes the remaining failure to
 * throwIfError.
 */
#include <qvxlator/statusDescription.h>

#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qvhtl/languages.h>
#include <qvxlator/json1.h>

#include <exception>

namespace qvkzl {

namespace {

// The bare code carries this location, so that its payload names no
// translator and the default translator describes it.
const qverr::SourceLocation kBareCodeSite = {"qvxlator/statusDescription", __LINE__, qvapal::kComponentName,
                                             "statusin.code"};

// Destroys the session at scope exit, including when throwIfError leaves the function; it cannot
// be copied, so the session is destroyed once.
class SessionOwner {
public:
    explicit SessionOwner(qvxlator::Session* session) noexcept : session_(session) {}
    ~SessionOwner() { qvxlator::destroySession(session_); }
    SessionOwner(const SessionOwner&) = delete;
    SessionOwner& operator=(const SessionOwner&) = delete;
    qvxlator::Session* get() const noexcept { return session_; }

private:
    qvxlator::Session* session_;
};

}  // namespace

void translateStatus(qvxlator::Session* session, const qverr::Status& status, std::int32_t language,
                     std::uint32_t flags, StatusFormatter formatter, qvhtl::BasicString& out,
                     qverr::Status& failure) {
    // A zero code or a failure that is already set leaves out untouched.
    if (status.code == 0 || failure.isError()) return;
    qvhtl::BasicString scratch;
    formatter(session, status, language, flags, scratch, failure);

    // The nested retry runs only when nested translation was asked for, and drops only that flag.
    if ((flags & qvhtl::kTranslateNested) != 0 && failure.isError()) {
        failure.reset();
        scratch.clear();
        formatter(session, status, language, flags & ~static_cast<std::uint32_t>(qvhtl::kTranslateNested), scratch,
                  failure);
    }
    // The bare-code attempt belongs to the static description: a caller who
    // asked for parameters only gets no static text in their place.
    if ((flags & qvhtl::kTranslateStatic) != 0 && failure.isError()) {
        // Each retry starts from an empty scratch and a reset failure, so only the last attempt's
        // text and error remain.
        failure.reset();
        scratch.clear();
        formatter(session, status, language, qvhtl::kTranslateStatic, scratch, failure);
        if (failure.isError()) {
            failure.reset();
            scratch.clear();
            qverr::Status bare;
            // The bare status copies only the code, so no payload from the original status reaches
            // the formatter.
            bare.setCodeAt(status.code, kBareCodeSite);
            formatter(session, bare, language, qvhtl::kTranslateStatic, scratch, failure);
        }
    }

    // The failure itself must not stop these writes.
    qverr::Status textStatus;
    out.assign(scratch, textStatus);
    if (failure.isError()) {
        // The blank-line separator is added only when there is text, e.g. with an empty scratch
        // out holds just the failure payload.
        if (!out.empty()) out.append("\n\n", textStatus);
        if (failure.text != nullptr) out.append(failure.payload(), textStatus);
    }
    // Errors while building the text join the formatting failure, which the caller sees.
    failure.merge(textStatus);
}

void getStatusDescription(const qverr::Status& status, std::int32_t language, std::uint32_t flags,
                          std::string& out) {
    qvxlator::Session* created = nullptr;
    {
        // The creation status lives only inside this block, so it is gone before the session is
        // used.
        qverr::ThrowingStatus creation;
        created = qvxlator::createSession(creation);
    }
    const SessionOwner session(created);
    qvhtl::BasicString text;
    qverr::Status failure;
    translateStatus(session.get(), status, language, flags, &qvxlator::json1::translateErrStatusToRawText, text,
                    failure);
    qverr::throwIfError(failure);
    // The explicit length copies the text exactly, including any embedded NUL bytes.
    out.assign(text.c_str(), text.length());
}

}  // namespace qvkzl
