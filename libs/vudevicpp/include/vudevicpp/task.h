// Units of background work: every delivery to the host's notification sink,
// every asynchronous property update and the accessory work of IF-module
// items runs as a vudevicpp::Task on the task-queue workers.
//
// A task is cloneable: producers never hand their own object to a queue;
// the queue keeps a clone and the producer frees its task whenever it likes.
// A worker runs a task through execute(), which never lets an exception out,
// so a failing task can never end the worker that runs it.
#ifndef VUDEVICPP_TASK_H
#define VUDEVICPP_TASK_H

namespace vudevicpp {

class Task {
  public:
    virtual ~Task();

    // A new task equal to this one, owned by the caller.
    virtual Task* clone() const = 0;
    // The work. May throw anything; execute() contains it.
    virtual void run() = 0;
    // Runs run() and swallows whatever it throws; an abandoned task leaves a
    // debug line (level 0x1000) naming what was thrown.
    virtual void execute() noexcept final;

  protected:
    Task() = default;
    Task(const Task&) = default;
    Task& operator=(const Task&) = default;
};

// A task that does nothing.
class NullTask : public Task {
  public:
    NullTask() = default;
    NullTask* clone() const override { return new NullTask(*this); }
    void run() override {}
};

// A task over a copyable functor: run() calls it, clone() copies it.
template <class Functor>
class FunctorTask : public Task {
  public:
    explicit FunctorTask(const Functor& functor) : functor_(functor) {}

    FunctorTask* clone() const override { return new FunctorTask(*this); }
    void run() override { functor_(); }

    const Functor& functor() const { return functor_; }

  private:
    FunctorTask(const FunctorTask&) = default;

    Functor functor_;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_TASK_H
