#pragma once
// Worker threads for the chunks of a list: each takes the oldest waiting
// task, runs it and marks it done. The caller hands tasks out and collects
// them in its own order, and owns them throughout: a task may be freed once
// it is done, or after abandon() has returned.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace listcheck {

class WorkerPool {
public:
    class Task {
    public:
        virtual ~Task() = default;
        // Runs on a worker thread.
        virtual void run() = 0;

    private:
        friend class WorkerPool;
        bool m_done = false; // guarded by the pool's mutex
    };

    explicit WorkerPool(int threads);
    // Takes back the tasks no worker has started and waits for the others.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void submit(Task *task);
    // Waits up to timeout for task to be done; true when it is.
    bool waitFor(Task *task, std::chrono::milliseconds timeout);
    // Takes back the tasks no worker has started and waits until no worker
    // runs one: afterwards no worker touches any task submitted so far.
    void abandon();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Task *> m_waiting;
    int m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace listcheck
