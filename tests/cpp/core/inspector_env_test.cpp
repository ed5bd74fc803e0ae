#include "core/inspector_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_env.h"

namespace lockwren {
namespace {

using testing::get_env;

TEST(InspectorEnvTest, RemovesEachInspectorVariableAndNamesThoseThatWereSet) {
  struct Case {
    std::vector<std::string> set;
    const char* line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"WEBKIT_INSPECTOR_SERVER"},
       "Remote inspector refused: WEBKIT_INSPECTOR_SERVER removed from the environment"},
      {{"WEBKIT_INSPECTOR_HTTP_SERVER"},
       "Remote inspector refused: WEBKIT_INSPECTOR_HTTP_SERVER removed from the environment"},
      {{"WEBKIT_INSPECTOR_PIPE"},
       "Remote inspector refused: WEBKIT_INSPECTOR_PIPE removed from the environment"},
      {{"WEBKIT_INSPECTOR_PIPE", "WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"},
       "Remote inspector refused: WEBKIT_INSPECTOR_SERVER, WEBKIT_INSPECTOR_HTTP_SERVER, "
       "WEBKIT_INSPECTOR_PIPE removed from the environment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::unique_ptr<testing::ScopedEnv>> restore;
    for (const std::string_view name : kInspectorVariables) {
      restore.push_back(std::make_unique<testing::ScopedEnv>(name.data(), std::nullopt));
    }
    // Set at all counts, whatever the value.
    for (const std::string& name : c.set) ::setenv(name.c_str(), "", 1);
    const testing::ScopedEnv other("WEBKIT_DISABLE_COMPOSITING_MODE", "1");

    EXPECT_EQ(remove_inspector_variables(), c.line);
    for (const std::string_view name : kInspectorVariables) {
      EXPECT_EQ(get_env(name.data()), std::nullopt) << name;
    }
    EXPECT_EQ(get_env("WEBKIT_DISABLE_COMPOSITING_MODE"), "1") << "other variables stay";
  }
}

}  // namespace
}  // namespace lockwren
