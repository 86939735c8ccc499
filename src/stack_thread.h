// Runs one function on a thread of its own with a chosen stack size and waits for it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace quorla {

// Blocks the caller until work ends; an exception from work comes back as the error text.
template <typename T>
std::expected<T, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                       std::function<T()> work) {
  // Lives on the caller's stack, which the thread may use because the join comes before any
  // return. That join also makes the plain reads afterwards safe without a lock.
  struct Job {
    std::function<T()> work;
    std::optional<T> result;
    std::string error;
  } job{std::move(work), std::nullopt, {}};

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0)
    return std::unexpected("cannot set up a thread");
  if (pthread_attr_setstacksize(&attr, stack_bytes) != 0) {
    pthread_attr_destroy(&attr);
    return std::unexpected("cannot give the thread its stack size");
  }
  pthread_t thread;
  // An exception leaving a thread's start function would end the process, so everything is caught
  // here.
  auto entry = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    try {
      j->result.emplace(j->work());
    } catch (const std::exception& e) {
      j->error = e.what();
    } catch (...) {
      j->error = "unknown failure";
    }
    return nullptr;
  };
  int created = pthread_create(&thread, &attr, entry, &job);
  pthread_attr_destroy(&attr);
  if (created != 0)
    return std::unexpected("cannot create the thread");
  pthread_join(thread, nullptr);
  // The missing result marks failure, not the error text, since what() may be empty.
  if (!job.result)
    return std::unexpected(job.error);
  return std::move(*job.result);
}

}  // namespace quorla
