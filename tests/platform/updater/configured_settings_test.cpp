/*
 * Builds the application's own context and checks that its updater section parses, names exactly
 * one HTTPS endpoint and holds a key of the expected length, and that the package version is one
 * the updater can parse.
 */
#include <gtest/gtest.h>

#include "config/app/context.h"
#include "platform/extensions/updater/settings.h"
#include "platform/extensions/updater/version.h"

namespace quorla::ext::updater {
namespace {

// The hosting configuration's own values: a start-up with them must not fail.
TEST(ConfiguredSettings, TheHostingConfigurationsUpdaterSettingsAreUsable) {
  const shell::Context context = config::build_app_context();
  auto settings = UpdaterSettings::from_json(context.extension_settings.at("updater"));
  ASSERT_TRUE(settings) << settings.error();
  // Asserted, not just expected, because the next line indexes the first endpoint.
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_TRUE(settings->endpoints[0].starts_with("https://"));
  EXPECT_EQ(context.extension_settings.at("updater").at("pubkey").get<std::string>().size(), 152u);
  EXPECT_TRUE(Version::parse(context.package.version));
}

}  // namespace
}  // namespace quorla::ext::updater
