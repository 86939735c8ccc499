/*
 * Carries one answer from whichever thread gives it to the main thread. Copies of a Reply share
 * one State; the resolve and reject methods hand it an envelope or a shared text, and the first to
 * flip answered wins while later answers are dropped. The winner moves its sink and the taken
 * callback into a task, which on_main runs directly on the main thread and otherwise posts to the
 * main loop.
 */
#include "platform/shell/reply.h"

#include <glib.h>

#include <atomic>
#include <thread>

#include "base/glib.h"
#include "platform/shell/detail.h"
#include "platform/shell/ipc.h"

namespace quorla::shell {

namespace detail {

namespace {
// The default id matches no running thread, so until set_main_thread is called on_main runs a task
// directly only for the owner of the default context.
std::atomic<std::thread::id> main_thread_id{};
}

void set_main_thread() {
  main_thread_id.store(std::this_thread::get_id());
}

void on_main(std::function<void()> task) {
  // Never g_main_context_invoke from a worker: before the loop runs, it would acquire the free
  // context and run the task right there, off the main thread.
  if (std::this_thread::get_id() == main_thread_id.load() || g_main_context_is_owner(nullptr)) {
    task();
    return;
  }
  base::post_to_main_loop(std::move(task));
}

}  // namespace detail

struct Reply::State {
  State(Sink s, SharedSink shared) : sink(std::move(s)), shared_sink(std::move(shared)) {}
  // Runs when the last Reply copy goes; the exchange keeps an answered request from being rejected
  // as well.
  ~State() {
    if (!answered.exchange(true)) {
      deliver(err_text_envelope("the command ended without an answer"));
    }
  }
  void answer(std::string envelope) {
    if (answered.exchange(true))
      return;
    deliver(std::move(envelope));
  }
  void answer_shared(std::shared_ptr<const std::string> json_text) {
    if (answered.exchange(true))
      return;
    if (!shared_sink) {
      deliver(ok_envelope(*json_text));
      return;
    }
    detail::on_main(
        [sink = std::move(shared_sink), json_text = std::move(json_text),
         taken = std::move(taken)]() mutable { sink(std::move(json_text), std::move(taken)); });
  }
  void deliver(std::string envelope) {
    // The task owns what it needs, because State may be gone before a posted task runs. Callers
    // win the exchange on answered first, so these members are moved out once.
    detail::on_main(
        [sink = std::move(sink), envelope = std::move(envelope),
         taken = std::move(taken)]() mutable { sink(std::move(envelope), std::move(taken)); });
  }

  Sink sink;
  SharedSink shared_sink;
  Taken taken;  // set before the answer, moved out with it
  std::atomic<bool> answered{false};
};

Reply::Reply(Sink sink, SharedSink shared)
    : state_(std::make_shared<State>(std::move(sink), std::move(shared))) {}

void Reply::resolve_json(std::string json_text) const {
  state_->answer(ok_envelope(json_text));
}

std::string Reply::begin_envelope() {
  return std::string(kOkEnvelopeStart);
}

void Reply::resolve_envelope(std::string begun) const {
  begun += kEnvelopeEnd;
  state_->answer(std::move(begun));
}

void Reply::resolve_shared(std::shared_ptr<const std::string> json_text) const {
  state_->answer_shared(std::move(json_text));
}

void Reply::reject_json(std::string json_text) const {
  state_->answer(err_envelope(json_text));
}

void Reply::reject_text(std::string_view message) const {
  state_->answer(err_text_envelope(message));
}

bool Reply::answered() const {
  return state_->answered.load();
}

void Reply::when_taken(Taken taken) const {
  state_->taken = std::move(taken);
}

}  // namespace quorla::shell
