// Loading plug-ins: the version check, the entry points and the command table.

#include <zykhost/command_table.h>
#include <zykhost/console.h>
#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/plugin_module.h>

#define MNoVersionString
#define MNoPluginEntry
#include <maya/MFnPlugin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/build_api_version.hpp"

namespace {

using names = std::vector<std::string>;
using zyk_test::build_api_version;

// Takes plugin_module through the life of a library: open, initialize, run a command,
// uninitialize, close. Opening checks the file and its version but registers nothing; commands
// enter the shared table on initialize and leave it on uninitialize or when an initialized module
// is closed. Since the table outlives a module, the tests also check that it is left empty. The
// helper here returns the text of the refusal, or an empty string if the file loads, so comparing
// with an expected message also fails on a file wrongly accepted.
std::string refusal(const std::string& path) {
  try {
    zykhost::plugin_module module(path);
  } catch (const zykhost::host_error& e) {
    return e.what();
  }
  return "";
}

TEST(PluginModuleTest, RefusesFilesThatAreNotPlugins) {
  const std::string no_version = ZYK_NO_VERSION_PLUGIN;
  const std::string bad_version = ZYK_BAD_VERSION_PLUGIN;
  EXPECT_EQ(refusal(no_version), no_version + ": not a plug-in: it has no MApiVersion");
  EXPECT_EQ(refusal(bad_version),
            bad_version + ": MApiVersion is not a text of six decimal digits");
  const std::string missing = refusal("/no/such/plugin.so");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // reason that follows it comes from the system and is left open.
  EXPECT_EQ(missing.rfind("/no/such/plugin.so: cannot load the plug-in: ", 0), 0u) << missing;
  EXPECT_TRUE(zykhost::command_names().empty());
}

TEST(PluginModuleTest, LoadRegistersAndUnloadRemovesTheCommands) {
  zykhost::plugin_module module(ZYK_GOOD_PLUGIN);
  EXPECT_EQ(module.api_version(), build_api_version);
  EXPECT_TRUE(zykhost::command_names().empty());
  ASSERT_TRUE(module.initialize());
  EXPECT_EQ(zykhost::command_names(), names{"zykhostTest"});
  EXPECT_NE(zykhost::find_command("zykhostTest"), nullptr);
  EXPECT_EQ(zykhost::find_command("zykhosttest"), nullptr);
  // The plug-in hands over these texts when its entry point builds an MFnPlugin, so they are read
  // after initialize().
  EXPECT_EQ(module.vendor(), "Test Vendor");
  EXPECT_EQ(module.version(), "2.5");
  EXPECT_EQ(module.required_api_version(), "Any");
  EXPECT_TRUE(module.uninitialize());
  EXPECT_TRUE(zykhost::command_names().empty());
}

TEST(PluginModuleTest, ClosingAnInitializedModuleUnloadsIt) {
  {
    zykhost::plugin_module module(ZYK_GOOD_PLUGIN);
    module.initialize();
    EXPECT_EQ(zykhost::command_names(), names{"zykhostTest"});
  }
  EXPECT_TRUE(zykhost::command_names().empty());
}

TEST(PluginModuleTest, ANameRegisteredTwiceFailsAndOnlyItsOwnerRemovesIt) {
  // Both modules open the same file, yet ownership goes by module: the second can neither register
  // the name again nor remove it for the first.
  zykhost::plugin_module first(ZYK_GOOD_PLUGIN);
  zykhost::plugin_module second(ZYK_GOOD_PLUGIN);
  ASSERT_TRUE(first.initialize());
  EXPECT_EQ(second.initialize(), MStatus::kFailure);
  EXPECT_EQ(second.uninitialize(), MStatus::kFailure);  // not its command
  EXPECT_EQ(zykhost::command_names(), names{"zykhostTest"});
  EXPECT_TRUE(first.uninitialize());
  EXPECT_EQ(first.uninitialize(), MStatus::kFailure);  // no longer registered
}

TEST(PluginModuleTest, RunCommandPassesTheArgumentsAndReturnsTheStatus) {
  // The command walks the current scene, so the scene has to be set before it runs.
  zykhost::set_current_scene(zykhost::make_fountain_scene(4));
  zykhost::plugin_module module(ZYK_GOOD_PLUGIN);
  module.initialize();
  zykhost::clear_console();
  EXPECT_TRUE(zykhost::run_command("zykhostTest", {"a b", "", "c"}));
  // The plug-in puts a bar after each argument, so the empty one shows as two bars in a row and is
  // not dropped.
  EXPECT_EQ(zykhost::console_lines(zykhost::console_kind::info),
            (names{"args: a b||c|", "|nParticle1|nParticleShape1 989 count 4"}));
  EXPECT_EQ(zykhost::run_command("zykhostTest", {"fail"}), MStatus::kFailure);
  EXPECT_EQ(zykhost::console_lines(zykhost::console_kind::error), names{"asked to fail"});
  // An unknown name throws, while a command that ran and failed returns its status.
  EXPECT_THROW(zykhost::run_command("noSuchCommand", {}), zykhost::host_error);
}

TEST(PluginModuleTest, FunctionSetOnAnObjectThatIsNoPlugin) {
  MObject not_a_plugin;
  MStatus status;
  MFnPlugin plugin(not_a_plugin, "v", "1", "Any", &status);
  EXPECT_EQ(status, MStatus::kInvalidParameter);
  // The refusal on construction holds for later calls too, and nothing reaches the table.
  EXPECT_EQ(plugin.registerCommand("x", [] { return static_cast<void*>(nullptr); }),
            MStatus::kInvalidParameter);
  EXPECT_TRUE(zykhost::command_names().empty());
}

}  // namespace
