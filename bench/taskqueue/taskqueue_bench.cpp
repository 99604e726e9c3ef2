// Enqueue-to-run latency and throughput of the expert's task queue (direct
// and through its lock-guarded front) against a plain queue of three
// std::threads over a mutex and a condition variable.
#include <benchmark/benchmark.h>
#include <vudevicpp/task.h>
#include <vudevicpp/taskqueue.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWorkers = 3;

// The unit of work: count one run.
struct Tick {
    std::atomic<long>* runs;
    void operator()() const { runs->fetch_add(1, std::memory_order_release); }
};

class ExpertQueue {
  public:
    void post(const Tick& tick) { queue_.enqueue(vudevicpp::FunctorTask<Tick>(tick)); }

  private:
    vudevicpp::ThreadedTaskQueue<kWorkers> queue_;
};

class ExpertFront {
  public:
    void post(const Tick& tick) { front_.enqueue(vudevicpp::FunctorTask<Tick>(tick)); }

  private:
    vudevicpp::AutoTaskQueue front_{std::make_unique<vudevicpp::ThreadedTaskQueue<kWorkers>>()};
};

// The baseline: what one would write with the standard library alone.
class PlainQueue {
  public:
    PlainQueue() {
        for (int i = 0; i < kWorkers; ++i) threads_.emplace_back([this] { work(); });
    }
    ~PlainQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        available_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    void post(const Tick& tick) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.emplace_back(tick);
        }
        available_.notify_one();
    }

  private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            available_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (pending_.empty()) return;  // stopping and drained
            std::function<void()> task = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> pending_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

void waitFor(const std::atomic<long>& runs, long target) {
    while (runs.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

// One task at a time: from enqueue until the producer sees it has run.
template <class Queue>
void BM_Latency(benchmark::State& state) {
    Queue queue;
    std::atomic<long> runs{0};
    long expected = 0;
    for (auto _ : state) {
        queue.post(Tick{&runs});
        waitFor(runs, ++expected);
    }
    state.SetItemsProcessed(state.iterations());
}

// A burst of tasks from one producer, until all have run.
template <class Queue>
void BM_Throughput(benchmark::State& state) {
    const long burst = state.range(0);
    Queue queue;
    std::atomic<long> runs{0};
    long expected = 0;
    for (auto _ : state) {
        for (long i = 0; i < burst; ++i) queue.post(Tick{&runs});
        expected += burst;
        waitFor(runs, expected);
    }
    state.SetItemsProcessed(state.iterations() * burst);
}

BENCHMARK_TEMPLATE(BM_Latency, ExpertQueue)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Latency, ExpertFront)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Latency, PlainQueue)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, ExpertQueue)->Arg(10000)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, ExpertFront)->Arg(10000)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, PlainQueue)->Arg(10000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
