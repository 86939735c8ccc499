#include "platform/shell/reply.h"

#include <glib.h>

#include <atomic>

#include "platform/shell/detail.h"
#include "platform/shell/ipc.h"

namespace quorla::shell {

namespace detail {

void on_main(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace detail

struct Reply::State {
  explicit State(Sink s) : sink(std::move(s)) {}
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
  void deliver(std::string envelope) {
    detail::on_main([sink = std::move(sink), envelope = std::move(envelope)]() mutable {
      sink(std::move(envelope));
    });
  }

  Sink sink;
  std::atomic<bool> answered{false};
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Reply::resolve_json(std::string json_text) const {
  state_->answer(ok_envelope(json_text));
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

}  // namespace quorla::shell
