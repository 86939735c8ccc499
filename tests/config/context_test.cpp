/*
 * Builds the application context and pins the values that the rest of the program and its
 * packaging rely on: identity, main window, icon and extension settings. Each test builds its own
 * context, so none depends on another. The expectations are literal, which means that a deliberate
 * change of configuration has to be repeated here.
 */
#include <gtest/gtest.h>

#include "config/app/context.h"

namespace {

TEST(AppContext, DefinesTheMainWindowAndIdentity) {
  auto context = quorla::config::build_app_context();
  EXPECT_EQ(context.package.product_name, "Quorla Desktop");
  EXPECT_EQ(context.package.version, "0.1.2");
  EXPECT_EQ(context.identifier, "app.quorla.desktop");
  // This must stop the test on failure, because front() on an empty list is undefined.
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  // The minimum size equals the initial size, so the window can grow but not shrink below its
  // starting dimensions.
  EXPECT_EQ(std::tuple(main.width, main.height, *main.min_width, *main.min_height),
            std::tuple(1000, 700, 1000, 700));
  EXPECT_TRUE(main.center && main.transparent && main.resizable && main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_NE(context.assets, nullptr);
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->width, 32);
  EXPECT_EQ(context.default_window_icon->height, 32);
  // 32 * 32 pixels with four bytes each make 4096.
  EXPECT_EQ(context.default_window_icon->rgba.size(), 4096u);
  // A rounded square on a transparent background: the corner pixel is clear, the centre is not.
  EXPECT_EQ(context.default_window_icon->rgba[3], 0);
  // Row 16, column 16 is pixel 528; its alpha byte is at 528 * 4 + 3 = 2115.
  EXPECT_GT(context.default_window_icon->rgba[(16 * 32 + 16) * 4 + 3], 0);
}

TEST(AppContext, SettingsExistForTheUpdaterAndDeepLinksOnly) {
  auto context = quorla::config::build_app_context();
  // The count makes the test fail when settings for a further extension are added, which looking
  // up the two keys would not notice.
  ASSERT_EQ(context.extension_settings.size(), 2u);
  const auto& updater = context.extension_settings.at("updater");
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_TRUE(updater["endpoints"][0].get<std::string>().starts_with("https://"));
  EXPECT_EQ(context.extension_settings.at("deep-link")["desktop"]["schemes"],
            nlohmann::json::array({"quorla"}));
}

}  // namespace
