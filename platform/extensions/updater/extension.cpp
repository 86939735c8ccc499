/*
 * Runs the two page commands on detached worker threads and carries an offer from the first to the
 * second. Setup builds the Updater from the settings and the application's version, so it has to
 * succeed before either command runs. A check that finds a release files it under a fresh number
 * and sends that number to the page; an install request must quote it back. The threads share one
 * State through a shared_ptr, which keeps it alive until the last of them ends.
 */
#include "platform/extensions/updater/extension.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/glib.h"
#include "base/log.h"
#include "platform/extensions/updater/updater.h"

namespace quorla::ext::updater {
namespace {

using nlohmann::json;

constexpr std::string_view kTarget = "quorla_desktop_lib::updater";

// The mutex guards `offered` and `next_rid`. `updater` is filled in by setup and then read by the
// worker threads without the lock.
struct State {
  std::unique_ptr<Updater> updater;
  std::mutex mutex;
  std::map<std::uint32_t, Update> offered;  // by resource id
  std::uint32_t next_rid = 1;
};

// The raw text is parsed again so that the page also gets fields that Manifest does not keep.
// Absent notes or dates go out as null, so the keys are there either way.
json describe(std::uint32_t rid, const Update& update) {
  json raw = json::parse(update.manifest.raw, nullptr, false);
  return {{"rid", rid},
          {"currentVersion", update.current_version.to_string()},
          {"version", update.manifest.version.to_string()},
          {"date", update.manifest.pub_date ? json(*update.manifest.pub_date) : json(nullptr)},
          {"body", update.manifest.notes ? json(*update.manifest.notes) : json(nullptr)},
          {"rawJson", raw}};
}

// The error_code overload makes a failed read give an empty path instead of an exception.
std::filesystem::path running_executable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

// `state` and `reply` are captured by value because the detached thread outlives this call.
void check(const std::shared_ptr<State>& state, shell::Reply reply) {
  std::thread([state, reply] {
    auto result = state->updater->check();
    if (!result) {
      return reply.reject_text(result.error());
    }
    if (!result->has_value()) {
      return reply.resolve(json(nullptr));
    }
    // Locked only after the network request, so a slow check does not hold up an install looking
    // for its offer.
    std::lock_guard lock(state->mutex);
    // The first offer gets 1; a second gets 2 and drops 1, so a page still quoting 1 is refused. A
    // check that fails or finds nothing returns earlier and leaves the previous offer installable.
    std::uint32_t rid = state->next_rid++;
    state->offered.clear();  // only the latest offer can be installed
    state->offered.emplace(rid, **result);
    log::info(kTarget, "update {} offered", (*result)->manifest.version.to_string());
    reply.resolve(describe(rid, **result));
  }).detach();
}

void download_and_install(const std::shared_ptr<State>& state, shell::App& app,
                          const shell::PluginCall& call, shell::Reply reply) {
  auto channel = app.channel(call.caller, call.args.value("onEvent", json()));
  if (!channel) {
    return reply.reject_text(channel.error());
  }
  auto rid = call.args.find("rid");
  // Turns away -1, 1.5 and "1" before get() converts the value.
  if (rid == call.args.end() || !rid->is_number_unsigned()) {
    return reply.reject_text("invalid args `rid` for command `download_and_install`");
  }
  // Copied out under the lock, so a check that clears the map during the download cannot take the
  // release away. The entry itself stays, so the same id can be tried again after a failure.
  std::optional<Update> update;
  {
    std::lock_guard lock(state->mutex);
    auto it = state->offered.find(rid->get<std::uint32_t>());
    if (it != state->offered.end()) {
      update = it->second;
    }
  }
  if (!update) {
    return reply.reject_text("No update with resource id " +
                             std::to_string(rid->get<std::uint64_t>()));
  }
  std::thread([state, channel = *channel, update = std::move(*update), reply] {
    // The callbacks borrow `channel` by reference, so they must not be called once this thread's
    // body has ended.
    BodyProgress progress{
        [&](std::optional<std::uint64_t> length) {
          channel.send(json{{"event", "Started"},
                            {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
        },
        [&](std::size_t chunk) {
          channel.send(json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        }};
    auto package = state->updater->download(update, progress);
    if (!package) {
      channel.close();
      return reply.reject_text(package.error());
    }
    // This event ends the download alone; whether the install worked is told by the reply.
    channel.send(json{{"event", "Finished"}});
    channel.close();
    if (auto installed = state->updater->install(*package); !installed) {
      log::error(kTarget, "update {} not installed: {}", update.manifest.version.to_string(),
                 installed.error());
      return reply.reject_text(installed.error());
    }
    reply.resolve(json(nullptr));
  }).detach();
}

}  // namespace

shell::Extension updater_extension(UpdaterExtensionOptions overrides) {
  auto state = std::make_shared<State>();
  // The options hold a reference of the TLS database for as long as the extension keeps them.
  struct Held {
    UpdaterExtensionOptions options;
    base::GObjectPtr<GTlsDatabase> tls_database;
  };
  // Read before `overrides` is moved from below.
  GTlsDatabase* database = overrides.tls_database;
  auto held = std::make_shared<Held>(Held{
      std::move(overrides),
      base::GObjectPtr<GTlsDatabase>(database ? G_TLS_DATABASE(g_object_ref(database)) : nullptr)});
  // Points at the options but shares ownership of the whole Held, so the setup lambda that
  // captures it also keeps the TLS database referenced.
  std::shared_ptr<UpdaterExtensionOptions> injected(held, &held->options);
  shell::Extension extension;
  extension.name = "updater";
  extension.setup = [state, injected](shell::App& app,
                                      const json& value) -> std::expected<void, std::string> {
    // Injected settings replace the hosting configuration's as a whole; the two are not merged.
    auto settings = UpdaterSettings::from_json(injected->settings.value_or(value));
    if (!settings) {
      return std::unexpected(settings.error());
    }
    auto version = Version::parse(app.context().package.version);
    if (!version) {
      return std::unexpected(version.error());
    }
    UpdaterOptions options;
    options.current_version = *version;
    // Taken now: after an install the running image's link names the replaced file.
    options.executable = injected->executable.value_or(running_executable());
    options.tls_database = injected->tls_database;
    state->updater = std::make_unique<Updater>(std::move(*settings), std::move(options));
    return {};
  };
  extension.commands["check"] = [state](shell::App&, shell::PluginCall, shell::Reply reply) {
    check(state, std::move(reply));
  };
  extension.commands["download_and_install"] = [state](shell::App& app, shell::PluginCall call,
                                                       shell::Reply reply) {
    download_and_install(state, app, call, std::move(reply));
  };
  return extension;
}

}  // namespace quorla::ext::updater
