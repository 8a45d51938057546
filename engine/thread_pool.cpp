/*
 * Runs indexed jobs on the calling thread plus a pool of workers that is built lazily and kept
 * between calls. Each parallel run publishes its job under a mutex and bumps a generation number
 * to wake the workers. Caller and workers then claim indices from one atomic counter, so jobs may
 * run in any order. The caller returns once the participating workers have checked out.
 */
#include "engine/thread_pool.h"

#include <algorithm>
#include <atomic>

#ifndef ENGINE_SINGLE_THREAD
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace engine {
namespace {

#ifdef ENGINE_SINGLE_THREAD
int defaultThreads() {
    return 1;
}
#else
constexpr int kMaxThreads = 64;
constexpr int kDefaultMaxThreads = 4; // beyond four, bands of a frame contend for memory

int defaultThreads() {
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1,
    // and 16 cores into 4.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kDefaultMaxThreads)));
}

class Pool {
public:
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    // Runs job(i) for i in [0, count) on `workers` threads (the caller included); returns when
    // all are done.
    void run(int count, int workers, const std::function<void(int)>& job) {
        // Job, counters and generation are shared, so a second caller waits here until the current
        // run ends.
        std::lock_guard serial(runMutex_);
        grow(workers - 1);
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            next_.store(0);
            active_ = std::min(workers - 1, int(threads_.size()));
            // Counts workers, not jobs: waiting for zero keeps `job` alive and `next_` untouched
            // until no worker can still use them.
            pending_ = active_;
            ++generation_;
        }
        wake_.notify_all();
        work(job, count);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void grow(int n) {
        while (int(threads_.size()) < n) {
            int index = int(threads_.size());
            threads_.emplace_back([this, index] { loop(index); });
        }
    }
    void work(const std::function<void(int)>& job, int count) {
        // With count 3 and two threads, indices 0 to 2 run once each; the claims of 3 and 4 end
        // the loops.
        for (int i; (i = next_.fetch_add(1)) < count;) job(i);
    }
    void loop(int index) {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            int count;
            {
                std::unique_lock lock(mutex_);
                // A thread just started has an index no lower than the previous run's active_, so
                // it cannot join that finished run.
                wake_.wait(lock, [&] { return quit_ || (generation_ != seen && index < active_); });
                if (quit_) return;
                seen = generation_;
                job = job_;
                count = count_;
            }
            work(*job, count);
            {
                std::lock_guard lock(mutex_);
                if (--pending_ == 0) done_.notify_one();
            }
        }
    }

    std::vector<std::thread> threads_;
    std::mutex runMutex_, mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0, active_ = 0, pending_ = 0;
    uint64_t generation_ = 0;
    std::atomic<int> next_{0};
    bool quit_ = false;
};

Pool& pool() {
    static Pool p;
    return p;
}
#endif

std::atomic<int> gThreads{defaultThreads()};

} // namespace

void setRenderThreads(int threads) {
#ifdef ENGINE_SINGLE_THREAD
    (void)threads;
#else
    gThreads.store(std::clamp(threads, 1, kMaxThreads));
#endif
}

int renderThreads() {
    return gThreads.load();
}

void resetRenderThreads() {
    gThreads.store(defaultThreads());
}

void parallelFor(int count, int threads, const std::function<void(int)>& job) {
    if (count <= 0) return;
#ifndef ENGINE_SINGLE_THREAD
    if (threads > 1 && count > 1) {
        // Eight threads for three jobs become three: the caller and two workers.
        pool().run(count, std::min(threads, count), job);
        return;
    }
#else
    (void)threads;
#endif
    for (int i = 0; i < count; ++i) job(i);
}

} // namespace engine
