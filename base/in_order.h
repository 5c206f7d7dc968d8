// Work on numbered items spread over threads, its results taken in number
// order on the calling thread, so what a command writes is the same for any
// number of threads. The items may still be coming while the work runs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Runs work(worker, i) for every item i, worker in [0, workers) naming the
// thread (each worker's calls come from one thread), and take(i, result) on
// the calling thread for i = 0, 1, 2... as the results come. exists(i) tells
// whether item i exists, waiting until that is known; items are numbered
// without gaps. take returns false to stop: no item is taken after it, and no
// new work starts. Workers run at most `ahead` items past the last one taken,
// which bounds the results held. An exception in work or exists stops the
// run and is thrown again on the calling thread once every worker has ended.
template <class Result, class Exists, class Work, class Take>
void run_in_order(Exists exists, size_t workers, size_t ahead, Work work, Take take) {
  if (workers <= 1) {
    for (size_t i = 0; exists(i); ++i) {
      Result result = work(size_t(0), i);
      if (!take(i, result)) return;
    }
    return;
  }
  std::mutex mutex;
  // Workers wait for room ahead, the caller for the next item: each is woken
  // only for what it waits for, so short items cost no crowd of wake-ups.
  std::condition_variable room, arrived;
  std::map<size_t, Result> done;
  size_t next = 0;   // the next item a worker starts
  size_t taken = 0;  // items taken so far
  bool stopped = false;
  std::exception_ptr thrown;  // the first exception met, on any thread

  auto run_worker = [&](size_t worker) {
    std::unique_lock<std::mutex> lock(mutex);
    try {
      for (;;) {
        room.wait(lock, [&] { return stopped || next < taken + ahead; });
        if (stopped) return;
        const size_t i = next++;
        lock.unlock();
        if (!exists(i)) {
          // Nor does any item after it; the caller learns it from exists too.
          lock.lock();
          arrived.notify_one();
          return;
        }
        Result result = work(worker, i);
        lock.lock();
        done.emplace(i, std::move(result));
        if (i == taken) arrived.notify_one();
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      if (!thrown) thrown = std::current_exception();
      stopped = true;
      room.notify_all();
      arrived.notify_all();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t worker = 0; worker < workers; ++worker) threads.emplace_back(run_worker, worker);

  try {
    while (exists(taken)) {
      std::unique_lock<std::mutex> lock(mutex);
      arrived.wait(lock, [&] { return done.count(taken) != 0 || thrown; });
      if (thrown) break;
      auto found = done.find(taken);
      Result result = std::move(found->second);
      done.erase(found);
      lock.unlock();
      const bool go_on = take(taken, result);
      lock.lock();
      ++taken;
      if (!go_on) {
        stopped = true;
        room.notify_all();
        break;
      }
      // The workers wait until half the items ahead are free, then all start:
      // short items then cost no wake-up each.
      if (next <= taken + ahead / 2) room.notify_all();
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!thrown) thrown = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
  }
  room.notify_all();
  for (std::thread& thread : threads) thread.join();
  if (thrown) std::rethrow_exception(thrown);
}
