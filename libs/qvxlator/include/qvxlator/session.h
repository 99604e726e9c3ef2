// Translation sessions: the translators one description request uses.
//
// A session finds a translator by name, first among the registrations of
// <qvxlator/xlator.h>, then through the translator-manager library
// "libqvxlator.so.1", which it loads at most once (on the first name the
// registry does not know) and keeps until the session ends. A failed load or
// manager session is remembered: every later request for an unregistered
// name fails with the same status, without trying again. Every translator
// created is cached by name and destroyed, through whoever created it, when
// the session is destroyed; the manager's translators go before its session.
//
// A session belongs to one thread. Every operation does nothing and returns
// null when its status already holds an error.
#ifndef QVXLATOR_SESSION_H
#define QVXLATOR_SESSION_H

#include <qverr/status.h>
#include <qvhtl/BasicString.h>
#include <qvxlator/xlator.h>

#include <cstddef>
#include <cstdint>

namespace qvxlator {

// The translator-manager library and its functions.
constexpr char kManagerLibrary[] = "libqvxlator.so.1";
using ManagerCreateSession = void* (*)(qverr::Status* status);
using ManagerDestroySession = void (*)(void* managerSession);
using ManagerCreateXlator = Xlator* (*)(void* managerSession, const char* name, qverr::Status* status, int reserved);
using ManagerDestroyXlator = void (*)(void* managerSession, Xlator* xlator);

class Session;

// Destroys a cached translator the way it was created.
class DestroyXlator {
public:
    virtual ~DestroyXlator();
    virtual void destroy(Xlator* xlator) = 0;
};

// Translators from the registry: their own destroy function.
class DestroyLocalXlator : public DestroyXlator {
public:
    void destroy(Xlator* xlator) override;
};

// Translators from the manager library: its destroy-translator function.
class DestroyExportedXlator : public DestroyXlator {
public:
    explicit DestroyExportedXlator(Session* session) noexcept : session_(session) {}
    void destroy(Xlator* xlator) override;

private:
    Session* session_;
};

class Session {
public:
    // The translator named `name` (null counts as empty), created on first
    // use and cached.
    Xlator* getXlator(const char* name, qverr::Status& status);

    // Static description of `code` through the named translator; -52006
    // when it has no static description function.
    char* getStaticDesc(std::int32_t code, const char* xlatorName, std::int32_t language, AllocateFunction allocate,
                        void* context, qverr::Status& status);

    // Dynamic description of a payload through the translator its
    // "translator" member names; -52006 when it names none or the translator
    // has no dynamic description function.
    char* getDynamicDesc(const char* payload, std::int32_t language, const char* format, AllocateFunction allocate,
                         void* context, qverr::Status& status);

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    friend Session* createSession(qverr::Status& status);
    friend void destroySession(Session* session);
    friend class DestroyExportedXlator;

    struct Entry {
        qvhtl::BasicString name;
        Xlator* xlator = nullptr;
        DestroyXlator* destroyer = nullptr;
    };

    Session() noexcept;
    ~Session();
    bool loadManager(qverr::Status& status);
    void unloadManager() noexcept;
    bool append(const char* name, Xlator* xlator, DestroyXlator* destroyer, qverr::Status& status) noexcept;

    void* library_ = nullptr;
    qverr::Status loadStatus_;  // a failed load, remembered for the session's life
    ManagerCreateSession createManagerSession_ = nullptr;
    ManagerDestroySession destroyManagerSession_ = nullptr;
    ManagerCreateXlator createManagerXlator_ = nullptr;
    ManagerDestroyXlator destroyManagerXlator_ = nullptr;
    void* managerSession_ = nullptr;
    DestroyLocalXlator localDestroyer_;
    DestroyExportedXlator exportedDestroyer_;
    Entry* entries_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

// A new session with room for four translators; null with -52000 when it
// cannot be allocated. No library is loaded yet.
Session* createSession(qverr::Status& status);

// Destroys every cached translator, the manager session and the library,
// then the session. Null is ignored.
void destroySession(Session* session);

}  // namespace qvxlator

#endif
