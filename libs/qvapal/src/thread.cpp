/*
 * Starts POSIX threads with explicit scheduling and a kernel-visible name, through two front ends:
 * tThreadController runs an iThread's run method, and tThread runs a plain function with an
 * argument. Both go through createThread, which hands the new thread a heap StartBlock.
 * threadEntry names the thread, copies out the body and argument, frees the block and then runs
 * the body. Each front end keeps a flag so that a second start before join is refused with an
 * already-running code; join waits for the thread and clears that flag.
 */
#include <qvapal/thread.h>

#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "sites.h"

namespace qvapal {
namespace {

// What a new thread receives. It owns the block from its first
// instruction and never touches the object that started it, so the owner
// may reuse its fields at once.
struct StartBlock {
    void (*body)(void*);
    void* argument;
    char name[1];  // NUL-terminated, allocated to length
};

StartBlock* makeStartBlock(void (*body)(void*), void* argument, const char* name) noexcept {
    const char* text = name != nullptr ? name : "";
    const std::size_t length = std::strlen(text);
    // name[1] already holds the terminator, so length extra bytes fit the whole text; "io" needs
    // sizeof(StartBlock) + 2.
    auto* block = static_cast<StartBlock*>(std::malloc(sizeof(StartBlock) + length));
    if (block == nullptr) return nullptr;
    block->body = body;
    block->argument = argument;
    std::memcpy(block->name, text, length + 1);
    return block;
}

void* threadEntry(void* raw) noexcept {
    auto* block = static_cast<StartBlock*>(raw);
    // The kernel keeps the first 15 bytes of the name.
    prctl(PR_SET_NAME, reinterpret_cast<unsigned long>(block->name), 0, 0, 0);
    void (*body)(void*) = block->body;
    void* argument = block->argument;
    // The block is freed before the body runs, so a body that never returns holds no start memory.
    std::free(block);
    body(argument);
    return nullptr;
}

// Creates the thread with explicit scheduling; returns whether it runs.
bool createThread(pthread_t& thread, void (*body)(void*), void* argument, std::int32_t priority,
                  const char* name, tStatus& status) noexcept {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        status.setCode(qvapalerr_osFault, kComponentName, sites::kThread, sites::kThreadAttrInitLine);
        return false;
    }
    sched_param parameter{};
    // A positive priority selects round-robin real-time scheduling at that priority; zero or below
    // selects the default policy at priority 0.
    parameter.sched_priority = priority > 0 ? priority : 0;
    if (pthread_attr_setschedpolicy(&attributes, priority > 0 ? SCHED_RR : SCHED_OTHER) != 0 ||
        pthread_attr_setschedparam(&attributes, &parameter) != 0 ||
        pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED) != 0) {
        pthread_attr_destroy(&attributes);
        status.setCode(qvapalerr_osFault, kComponentName, sites::kThread, sites::kThreadCreateLine);
        return false;
    }
    StartBlock* block = makeStartBlock(body, argument, name);
    if (block == nullptr) {
        pthread_attr_destroy(&attributes);
        status.setCode(qvapalerr_memoryFull, kComponentName, sites::kThread, sites::kThreadCreateLine);
        return false;
    }
    // On success the new thread owns block; only when creation fails is it freed here.
    const int rc = pthread_create(&thread, &attributes, threadEntry, block);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        std::free(block);
        status.setCode(qvapalerr_osFault, kComponentName, sites::kThread, sites::kThreadCreateLine);
        return false;
    }
    return true;
}

void runRunnable(void* runnable) { static_cast<iThread*>(runnable)->run(); }

}  // namespace

constexpr const char* tThreadController::kDefaultName;

void tThreadController::start(iThread& runnable, std::int32_t priority, const char* name,
                              tStatus& status) noexcept {
    if (running_) {
        status.setCode(qvapalerr_threadAlreadyRunning, kComponentName, sites::kThread, __LINE__);
        return;
    }
    // Cleared before the fatal check, so after an earlier thread was joined, a start that does
    // nothing leaves join with no thread to wait for.
    created_ = false;  // a joined thread's handle is forgotten
    if (status.isFatal()) return;
    runnable_ = &runnable;
    if (!createThread(thread_, runRunnable, runnable_, priority, name, status)) return;
    running_ = true;
    created_ = true;
}

void tThreadController::startDefault(iThread& runnable, tStatus& status) noexcept {
    start(runnable, 0, kDefaultName, status);
}

void tThreadController::join() noexcept {
    if (!created_) return;
    if (running_) pthread_join(thread_, nullptr);
    running_ = false;
}

void tThread::start(tBody body, void* argument, std::int32_t priority, const char* name,
                    tStatus& status) noexcept {
    if (status.isFatal()) return;
    if (started_) {
        status.setCode(qvapalerr_threadAlreadyRunning, kComponentName, sites::kThread, __LINE__);
        return;
    }
    // started_ takes createThread's result, so a failed start can be tried again.
    started_ = createThread(thread_, body, argument, priority, name, status);
}

void tThread::join() noexcept {
    if (!started_) return;
    pthread_join(thread_, nullptr);
    started_ = false;
}

}  // namespace qvapal
