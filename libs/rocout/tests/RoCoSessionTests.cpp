// The route-control table bound from the simulated library (whole, without
// some functions, absent) and the session over it.
#include <rocout/RoCoLib.h>
#include <rocout/RoCoSession.h>

#include <qvdynlib/AutoLib.h>
#include <qverr/exception.h>
#include <qvtestsupport/ThrownCode.h>
#include <qvrocoapisim.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qvrocoapi::dynlib::Function;
using qvrocoapi::dynlib::RoCoLib;

// A path where no library is found, so the session's load fails and every operation must refuse.
constexpr char kMissingLibrary[] = "/nonexistent/libqvrocoapi.so.1";

// Reads one string member of a JSON object given as text ("" when absent);
// `object` names a nested object to look in first.
std::string member(const char* json, const char* key, const char* object = nullptr) {
    // Parses the text again on each call and frees it before returning; a missing object or key,
    // or a value that is neither string nor number, gives an empty string, and a number is read as
    // an integer, so a line of 140 gives "140".
    cJSON* root = cJSON_Parse(json);
    const cJSON* scope = object != nullptr ? cJSON_GetObjectItemCaseSensitive(root, object) : root;
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(scope, key);
    std::string value;
    if (cJSON_IsString(item)) value = item->valuestring;
    if (cJSON_IsNumber(item)) value = std::to_string(item->valueint);
    cJSON_Delete(root);
    return value;
}

using qvtestsupport::thrownCode;

// A session over another build of the library.
class SessionFrom : public rocout::RoCoSession {
public:
    // Exposes the protected constructor that takes a library path, so tests can load the missing
    // or partial build.
    explicit SessionFrom(const char* libraryFile) : RoCoSession(libraryFile) {}
};

class RoCoSessionTest : public ::testing::Test {
protected:
    // Each test starts from a reset simulator with three terminals on two devices; only PFI0 has
    // the shared flag, and PFI0 and PFI1 carry a direction.
    void SetUp() override {
        qvrocoapisim_reset();
        qvrocoapisim_addTerminal("PXI1Slot2", "PFI0");
        qvrocoapisim_addTerminal("PXI1Slot2", "PFI1");
        qvrocoapisim_addTerminal("PXI1Slot3", "TrigIn");
        qvrocoapisim_setStringAttribute("PXI1Slot2", "PFI0", "direction", "out");
        qvrocoapisim_setBoolAttribute("PXI1Slot2", "PFI0", "shared", 1);
        qvrocoapisim_setStringAttribute("PXI1Slot2", "PFI1", "direction", "in");
    }
    // Every test must leave no library session or handle open, so each session object is
    // destroyed, and each container or attribute handle freed, before the test body ends.
    void TearDown() override {
        EXPECT_EQ(qvrocoapisim_openSessions(), 0u) << "a library session was left open";
        EXPECT_EQ(qvrocoapisim_openHandles(), 0u) << "a library handle was left open";
    }
};

// ---- the table ----

TEST(RoCoLibBinding, EveryFunctionIsBoundToTheLibrarysSymbolOfItsName) {
    // Loads and binds the production library directly, without a session, to check the table
    // against dlsym.
    qverr::Status status;
    qvdynlib::AutoLibWithInterface<RoCoLib> library(qvrocoapi::dynlib::kLibraryName, qvrocoapi::dynlib::kLoadFlags,
                                                    status);
    ASSERT_TRUE(library.isLoaded()) << status.payload();
    library->bind(library.getLibraryHandle(), status);
    EXPECT_EQ(status.code, 0) << status.payload();
    EXPECT_EQ(status.text, nullptr);

    // The X-macro visits the functions in declaration order, so index follows kFunctionNames; each
    // name must match, be bound, and equal the symbol dlsym finds under that name.
    std::size_t index = 0;
#define CHECK_BOUND(name, result, parameters, arguments)                                              \
    EXPECT_STREQ(qvrocoapi::dynlib::kFunctionNames[index], #name);                                    \
    EXPECT_TRUE(library->has_##name()) << #name;                                                      \
    EXPECT_EQ(reinterpret_cast<void*>(library->pointer<Function::name>()),                            \
              ::dlsym(library.getLibraryHandle(), #name))                                             \
        << #name;                                                                                     \
    ++index;
    QVROCOAPI_FUNCTIONS(CHECK_BOUND)
#undef CHECK_BOUND
    EXPECT_EQ(index, 57u);
}

TEST(RoCoLibBinding, AnUnboundTableHasNoFunction) {
    // A default-constructed table was never bound, so every has_ check must report the function as
    // missing.
    const RoCoLib table;
#define CHECK_UNBOUND(name, result, parameters, arguments) EXPECT_FALSE(table.has_##name()) << #name;
    QVROCOAPI_FUNCTIONS(CHECK_UNBOUND)
#undef CHECK_UNBOUND
}

TEST(RoCoLibBinding, ForwardersPassArgumentsAndResultsThrough) {
    qvrocoapisim_reset();
    qverr::Status status;
    qvdynlib::AutoLibWithInterface<RoCoLib> library(qvrocoapi::dynlib::kLibraryName, qvrocoapi::dynlib::kLoadFlags,
                                                    status);
    library->bind(library.getLibraryHandle(), status);
    const qvrocoapi::dynlib::RoCoLibInterface& table = library.getInterface();

    // Calls go through the interface's forwarders on a real simulated session, so statuses and
    // results come straight from the library.
    void* session = table.qvrocoapi_createSession(&status);
    ASSERT_NE(session, nullptr) << status.payload();
    table.qvrocoapi_initiateDeviceReset(session, "Dev1", &status);
    EXPECT_EQ(status.code, 0) << status.payload();
    EXPECT_EQ(qvrocoapisim_deviceResetState("Dev1"), QVROCOAPISIM_RESET_INITIATED);
    // An empty device name is rejected by the library itself, with the code the test expects.
    table.qvrocoapi_completeDeviceReset(session, "", &status);
    EXPECT_EQ(status.code, -52005);
    EXPECT_EQ(table.qvrocoapi_destroySession(session), 0);
    // A second destroy of the same session returns an error code instead of throwing, and the call
    // count shows both calls reached the library.
    EXPECT_EQ(table.qvrocoapi_destroySession(session), -52005);
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_destroySession"), 2u);
}

TEST(RoCoLibBinding, MissingFunctionsStayUnboundAndTheFirstMissIsKept) {
    qverr::Status status;
    // The partial build lacks some functions; binding must go on past each miss instead of
    // stopping at the first.
    qvdynlib::AutoLibWithInterface<RoCoLib> library(QVROCOAPI_PARTIAL_PATH, qvrocoapi::dynlib::kLoadFlags, status);
    ASSERT_TRUE(library.isLoaded()) << status.payload();
    library->bind(library.getLibraryHandle(), status);

    EXPECT_FALSE(library->has_qvrocoapi_showRoute());
    EXPECT_FALSE(library->has_qvrocoapi_destroyString());
    // Names between and after the misses are still bound.
    EXPECT_TRUE(library->has_qvrocoapi_getRouteInfo());
    EXPECT_TRUE(library->has_qvrocoapi_resetTerminal());
    EXPECT_TRUE(library->has_qvrocoapi_completeDeviceReset());

    // The status records only the first missing symbol, with the raising file and line, and the
    // later miss is absent from its payload.
    EXPECT_EQ(status.code, -52005);
    EXPECT_EQ(member(status.payload(), "error_constant"), "qvapalerr_invalidParameter");
    EXPECT_EQ(member(status.payload(), "file"), "dynload");
    EXPECT_EQ(member(status.payload(), "line"), "140");
    EXPECT_EQ(member(status.payload(), "qvdynlib_symbol", "qvdynlib_debug"), "qvrocoapi_showRoute");
    EXPECT_EQ(std::string(status.payload()).find("qvrocoapi_destroyString"), std::string::npos) << status.payload();
}

TEST(RoCoLibBinding, TheProductionNameAndFlags) {
    // Pins the file name and load flags the default constructor passes.
    EXPECT_STREQ(qvrocoapi::dynlib::kLibraryName, "libqvrocoapi.so.1");
    EXPECT_EQ(qvrocoapi::dynlib::kLoadFlags, 0x102);
}

// ---- a library that is missing or incomplete ----

TEST_F(RoCoSessionTest, WithoutTheLibraryEveryOperationThrowsTheLoadersError) {
    SessionFrom session(kMissingLibrary);  // constructing does not throw
    EXPECT_EQ(session.loadStatus().code, -52005);

    std::string payload;
    // The thrown payload is the loader's: the dynload raising site, the path tried and the dlerror
    // text, which is only checked for being non-empty.
    EXPECT_EQ(thrownCode([&] { session.initiateDeviceReset("Dev1"); }, &payload), -52005);
    EXPECT_EQ(member(payload.c_str(), "file"), "dynload");
    EXPECT_EQ(member(payload.c_str(), "line"), "65");
    EXPECT_EQ(member(payload.c_str(), "path", "qvdynlib_debug"), kMissingLibrary);
    EXPECT_EQ(member(payload.c_str(), "api", "internal_error"), "dlerror");
    EXPECT_NE(member(payload.c_str(), "string", "internal_error"), "") << payload;

    // One operation of each kind: the route and terminal calls that need the main session,
    // routeAttributesNew which checks the load alone, and handle calls that fail in require
    // because their pointer is null.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"completeDeviceReset", [&] { session.completeDeviceReset("Dev1"); }},
        {"calculateRoute", [&] { session.calculateRoute("/a/b", "/c/d", nullptr); }},
        {"programRoute", [&] { session.programRoute(1); }},
        {"resetTerminal", [&] { session.resetTerminal("/a/b", nullptr); }},
        {"destroyImmediateRoute", [&] { session.destroyImmediateRoute("/a/b", "/c/d"); }},
        {"getTerminalNamesAndAttributesForDevice", [&] { session.getTerminalNamesAndAttributesForDevice("a", {}); }},
        {"validateTerminalURI", [&] { session.validateTerminalURI("/a/b"); }},
        {"areTerminalURIsEqual", [&] { session.areTerminalURIsEqual("/a/b", "/a/b"); }},
        {"routeAttributesNew", [&] { session.routeAttributesNew(); }},
        // Handle operations have no handle to work on here; they refuse
        // instead of calling an unbound function.
        {"terminalContainerBegin", [&] { session.terminalContainerBegin(nullptr); }},
        {"routeAttributesDestroy", [&] { session.routeAttributesDestroy(nullptr); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.first);
        EXPECT_EQ(thrownCode(operation.second), -52005);
    }
    // The load status is thrown as a copy and stays for the next call.
    EXPECT_EQ(session.loadStatus().code, -52005);
    // No operation reached the library, so no session was ever requested.
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_createSession"), 0u);
}

// The partial build binds every reset function, yet initiateDeviceReset still refuses, because any
// missing function leaves an error in the load status that requireLoaded throws.
TEST_F(RoCoSessionTest, ALibraryLackingAnyFunctionRefusesEvenTheResetItCouldDo) {
    std::string payload;
    {
        SessionFrom session(QVROCOAPI_PARTIAL_PATH);
        EXPECT_EQ(thrownCode([&] { session.initiateDeviceReset("Dev1"); }, &payload), -52005);
    }
    // The payload is read after the session is gone, and it names the first symbol missed during
    // binding, not a reset function.
    EXPECT_EQ(member(payload.c_str(), "qvdynlib_symbol", "qvdynlib_debug"), "qvrocoapi_showRoute") << payload;
    EXPECT_EQ(member(payload.c_str(), "line"), "140");
}

// ---- device reset ----

TEST_F(RoCoSessionTest, ADeviceIsResetInTwoStepsOnOneLibrarySession) {
    {
        rocout::RoCoSession session;
        EXPECT_EQ(session.loadStatus().code, 0) << session.loadStatus().payload();
        // Initiation opens the reset session, and completion reuses it instead of opening another.
        session.initiateDeviceReset("qv-orvel-1");
        EXPECT_EQ(qvrocoapisim_deviceResetState("qv-orvel-1"), QVROCOAPISIM_RESET_INITIATED);
        session.completeDeviceReset("qv-orvel-1");
        EXPECT_EQ(qvrocoapisim_deviceResetState("qv-orvel-1"), QVROCOAPISIM_RESET_COMPLETED);
        // Only the reset session is open; the main session was never needed.
        EXPECT_EQ(qvrocoapisim_openSessions(), 1u);
    }
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_createSession"), 1u);
    // The simulator records which session serial each call used, showing that initiation,
    // completion and the destructor's destroy all worked on one session.
    const std::uint32_t serial = qvrocoapisim_lastSessionSerial("qvrocoapi_initiateDeviceReset");
    EXPECT_EQ(qvrocoapisim_lastSessionSerial("qvrocoapi_completeDeviceReset"), serial);
    EXPECT_EQ(qvrocoapisim_lastSessionSerial("qvrocoapi_destroySession"), serial);
}

TEST_F(RoCoSessionTest, CompletingWithoutInitiatingOpensTheResetSessionItself) {
    {
        rocout::RoCoSession session;
        session.completeDeviceReset("Dev1");
        EXPECT_EQ(qvrocoapisim_deviceResetState("Dev1"), QVROCOAPISIM_RESET_COMPLETED);
        // The main session is another one and is not opened for a reset.
        EXPECT_EQ(qvrocoapisim_openSessions(), 1u);
    }
    // One session opened and one closed: the reset session, closed by the destructor at the end of
    // the block.
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_createSession"), 1u);
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_destroySession"), 1u);
}

TEST_F(RoCoSessionTest, EachInitiationReplacesTheResetSession) {
    rocout::RoCoSession session;
    session.initiateDeviceReset("Dev1");
    const std::uint32_t first = qvrocoapisim_lastSessionSerial("qvrocoapi_initiateDeviceReset");
    // The second initiation closes the first reset session before opening a new one.
    session.initiateDeviceReset("Dev1");
    const std::uint32_t second = qvrocoapisim_lastSessionSerial("qvrocoapi_initiateDeviceReset");
    EXPECT_NE(first, second);
    // The last destroy seen was of the first session, and only the new one stays open.
    EXPECT_EQ(qvrocoapisim_lastSessionSerial("qvrocoapi_destroySession"), first);
    EXPECT_EQ(qvrocoapisim_openSessions(), 1u);
    session.completeDeviceReset("Dev1");
    // Completion then runs on the newest reset session.
    EXPECT_EQ(qvrocoapisim_lastSessionSerial("qvrocoapi_completeDeviceReset"), second);
}

TEST_F(RoCoSessionTest, AWarningOfTheLibraryIsNotReported) {
    rocout::RoCoSession session;
    // A positive code is injected once for the next initiation; the session does not throw, and
    // the reset still takes effect.
    qvrocoapisim_failNext("qvrocoapi_initiateDeviceReset", 52012, 1);
    session.initiateDeviceReset("Dev1");
    EXPECT_EQ(qvrocoapisim_deviceResetState("Dev1"), QVROCOAPISIM_RESET_INITIATED);
}

TEST_F(RoCoSessionTest, LibraryErrorsAreThrownWithTheLibrarysRaiseSite) {
    struct Case {
        const char* name;
        const char* failing;  // injected failure, or null
        const char* device;
        std::int32_t code;
        const char* file;
        const char* errorConstant;
    };
    // Two cases inject a failure for one call, one at session creation and one at the reset call;
    // the third lets the library reject an empty device name itself, so the payload carries its
    // own file and error constant.
    const Case cases[] = {
        {"session refused", "qvrocoapi_createSession", "Dev1", -52008, "qvrocoapisim", "injected"},
        {"reset refused", "qvrocoapi_initiateDeviceReset", "Dev1", -52024, "qvrocoapisim", "injected"},
        {"empty device name", nullptr, "", -52005, "qvrocoapi", "qvrocoapierr_invalidDeviceName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failing != nullptr) qvrocoapisim_failNext(c.failing, c.code, 1);
        std::string payload;
        {
            // A new session per case, so each starts without a reset session and its destructor
            // runs before the open-session check.
            rocout::RoCoSession session;
            EXPECT_EQ(thrownCode([&] { session.initiateDeviceReset(c.device); }, &payload), c.code);
            // No case leaves the device in any reset state, whether the failure came before or
            // during the initiation.
            EXPECT_EQ(qvrocoapisim_deviceResetState(c.device), QVROCOAPISIM_RESET_NONE);
        }
        EXPECT_EQ(member(payload.c_str(), "file"), c.file) << payload;
        EXPECT_EQ(member(payload.c_str(), "error_constant"), c.errorConstant) << payload;
        EXPECT_NE(member(payload.c_str(), "line"), "") << payload;
        // A session opened before the failure is closed by the destructor.
        EXPECT_EQ(qvrocoapisim_openSessions(), 0u);
    }
}

TEST_F(RoCoSessionTest, AResetSessionThatFailedCanStillComplete) {
    rocout::RoCoSession session;
    // The failing initiation keeps its reset session, so completion reuses it and the creation
    // count stays at one.
    qvrocoapisim_failNext("qvrocoapi_initiateDeviceReset", -52024, 1);
    EXPECT_EQ(thrownCode([&] { session.initiateDeviceReset("Dev1"); }), -52024);
    session.completeDeviceReset("Dev1");
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_createSession"), 1u);
    EXPECT_EQ(qvrocoapisim_deviceResetState("Dev1"), QVROCOAPISIM_RESET_COMPLETED);
}

// ---- routes and terminals ----

TEST_F(RoCoSessionTest, ARouteGoesThroughItsStatesOnTheMainSession) {
    rocout::RoCoSession session;
    // Terminal paths are matched here without regard to case, since the lowercase destination
    // names the TrigIn terminal added in SetUp.
    const std::uint32_t route = session.calculateRoute("/PXI1Slot2/PFI0", "/pxi1slot3/trigin", nullptr);
    session.reserveRoute(route);
    session.programRoute(route);
    // Reserving a route that is already programmed is refused with the library's error.
    EXPECT_EQ(thrownCode([&] { session.reserveRoute(route); }), -52010);
    session.unprogramRoute(route);
    session.unreserveRoute(route);
    session.destroyRoute(route);
    // A destroyed route cannot be programmed again; every step above used the single main session.
    EXPECT_EQ(thrownCode([&] { session.programRoute(route); }), -52006);
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_createSession"), 1u);

    std::string payload;
    // An unknown terminal fails the calculation, with the library's error constant in the payload.
    EXPECT_EQ(thrownCode([&] { session.calculateRoute("/PXI1Slot2/PFI9", "/PXI1Slot3/TrigIn", nullptr); }, &payload),
              -52006);
    EXPECT_EQ(member(payload.c_str(), "error_constant"), "qvrocoapierr_terminalNotFound");
}

TEST_F(RoCoSessionTest, RouteAttributesSetTheStateACalculatedRouteStartsIn) {
    rocout::RoCoSession session;
    void* attributes = session.routeAttributesNew();
    ASSERT_NE(attributes, nullptr);
    // State 2 is accepted and state 3 rejected; with the accepted state the calculated route comes
    // out programmed, so it can be unprogrammed at once.
    session.routeAttributesSetCalculationTargetState(attributes, 2);
    EXPECT_EQ(thrownCode([&] { session.routeAttributesSetCalculationTargetState(attributes, 3); }), -52005);
    const std::uint32_t route = session.calculateRoute("/PXI1Slot2/PFI0", "/PXI1Slot3/TrigIn", attributes);
    session.unprogramRoute(route);  // programmed already

    EXPECT_EQ(session.calculateResetTerminal("/PXI1Slot3/TrigIn", attributes), 1u);
    session.resetTerminal("/PXI1Slot3/TrigIn", attributes);
    EXPECT_EQ(session.calculateResetTerminal("/PXI1Slot3/TrigIn", nullptr), 0u);
    EXPECT_EQ(session.routeAttributesDestroy(attributes), 0);
    // A second destroy of the same attributes returns an error code, not an exception, as the
    // other handle calls do.
    EXPECT_EQ(session.routeAttributesDestroy(attributes), -52005);
}

TEST_F(RoCoSessionTest, ImmediateRoutesAreDestroyedBetweenTheirTerminals) {
    rocout::RoCoSession session;
    // Both routes end at TrigIn; only the one between PFI0 and TrigIn is destroyed, so the other
    // can still be reserved.
    const std::uint32_t kept = session.calculateRoute("/PXI1Slot2/PFI1", "/PXI1Slot3/TrigIn", nullptr);
    const std::uint32_t gone = session.calculateRoute("/PXI1Slot2/PFI0", "/PXI1Slot3/TrigIn", nullptr);
    session.destroyImmediateRoute("/PXI1Slot2/PFI0", "/PXI1Slot3/TrigIn");
    EXPECT_EQ(thrownCode([&] { session.reserveRoute(gone); }), -52006);
    session.reserveRoute(kept);
}

TEST_F(RoCoSessionTest, TerminalURIsAreValidatedAndCompared) {
    rocout::RoCoSession session;
    // Validation returns a flag instead of throwing for a bad URI, as the missing leading slash
    // and the empty terminal show.
    EXPECT_EQ(session.validateTerminalURI("/PXI1Slot2/PFI0"), 1);
    EXPECT_EQ(session.validateTerminalURI("PXI1Slot2/PFI0"), 0);
    EXPECT_EQ(session.validateTerminalURI("/PXI1Slot2/"), 0);
    EXPECT_EQ(session.areTerminalURIsEqual("/PXI1Slot2/PFI0", "/pxi1slot2/pfi0"), 1);
    EXPECT_EQ(session.areTerminalURIsEqual("/PXI1Slot2/PFI0", "/PXI1Slot2/PFI1"), 0);
    // Comparing with a malformed URI throws instead of returning 0.
    EXPECT_EQ(thrownCode([&] { session.areTerminalURIsEqual("/PXI1Slot2/PFI0", "garbage"); }), -52005);
}

TEST_F(RoCoSessionTest, TheTerminalsOfADeviceAreWalkedWithTheRequestedAttributes) {
    rocout::RoCoSession session;
    // Only direction is asked for; the simulator reports that one name arrived, so the array's
    // closing null was not counted.
    void* container = session.getTerminalNamesAndAttributesForDevice("PXI1Slot2", {"direction"});
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(qvrocoapisim_lastAttributeNameCount(), 1u);

    std::vector<std::string> seen;
    const std::int32_t no = 0;
    std::int32_t atEnd = 0;
    void* iterator = session.terminalContainerBegin(container);
    // The loop stops when isEnd reports an error or sets atEnd, and afterwards atEnd must be 1.
    for (; session.terminalIteratorIsEnd(iterator, &atEnd) == 0 && atEnd == 0;
         iterator = session.terminalIteratorNext(iterator)) {
        seen.push_back(std::string(session.terminalIteratorGetStringAttribute(iterator, "name", nullptr)) + ":" +
                       session.terminalIteratorGetStringAttribute(iterator, "direction", nullptr) + ":" +
                       std::to_string(session.terminalIteratorGetBoolAttribute(iterator, "shared", &no)));
    }
    EXPECT_EQ(atEnd, 1);
    // "shared" was not asked for, so the fallback answers.
    EXPECT_EQ(seen, (std::vector<std::string>{"PFI0:out:0", "PFI1:in:0"}));
    EXPECT_EQ(session.terminalContainerDestroy(container), 0);

    // An empty list still ends with the null entry the library stops at.
    container = session.getTerminalNamesAndAttributesForDevice("PXI1Slot2", {});
    EXPECT_EQ(qvrocoapisim_lastAttributeNameCount(), 0u);
    iterator = session.terminalContainerBegin(container);
    // With no attributes requested, reading direction without a fallback throws, while a given
    // fallback is returned as it is.
    EXPECT_EQ(thrownCode([&] { session.terminalIteratorGetStringAttribute(iterator, "direction", nullptr); }),
              -52006);
    EXPECT_STREQ(session.terminalIteratorGetStringAttribute(iterator, "direction", "none"), "none");
    EXPECT_EQ(session.terminalContainerDestroy(container), 0);

    // An unknown device throws instead of returning an empty container.
    EXPECT_EQ(thrownCode([&] { session.getTerminalNamesAndAttributesForDevice("Nowhere", {"direction"}); }), -52006);
}

}  // namespace
