/*
 * Runs submitted tasks on a fixed set of threads that share one mutex-guarded queue. submit
 * appends a task and wakes one thread; each thread takes the oldest task, runs it outside the
 * lock, then marks it done and signals m_done. waitFor and abandon both wait on that signal.
 */
#include "listcheck/run/workerpool.h"

namespace listcheck {

WorkerPool::WorkerPool(int threads)
{
    m_threads.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        // Clearing the queue before setting m_stopping lets the workers exit without starting
        // tasks that were never begun.
        m_waiting.clear();
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void WorkerPool::submit(Task *task)
{
    {
        std::lock_guard lock(m_mutex);
        task->m_done = false;
        m_waiting.push_back(task);
    }
    m_wake.notify_one();
}

bool WorkerPool::waitFor(Task *task, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, timeout, [task] { return task->m_done; });
}

void WorkerPool::abandon()
{
    std::unique_lock lock(m_mutex);
    m_waiting.clear();
    m_done.wait(lock, [this] { return m_running == 0; });
}

void WorkerPool::work()
{
    for (;;) {
        Task *task = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // The queue is empty here only when stopping, so a worker keeps taking queued tasks
            // until the queue is empty.
            if (m_waiting.empty())
                return;
            task = m_waiting.front();
            m_waiting.pop_front();
            ++m_running;
        }
        task->run();
        {
            std::lock_guard lock(m_mutex);
            // m_done changes under the mutex, and notify_all wakes every waiter: waitFor and
            // abandon wait on the same condition with different predicates.
            task->m_done = true;
            --m_running;
        }
        m_done.notify_all();
    }
}

} // namespace listcheck
