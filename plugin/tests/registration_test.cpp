// Loading the ZYKExporter plug-in registers its one command; unloading removes it.

#include <zykhost/command_table.h>
#include <zykhost/console.h>
#include <zykhost/plugin_module.h>

#include <maya/MPxCommand.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/tests/build_api_version.hpp"

namespace {

using names = std::vector<std::string>;
using zyk_test::build_api_version;

// Compared whole with the console's error lines, so a change to a single character of the
// plug-in's message fails the usage test.
const char* const usage_message =
    "ZYK Exporter takes two string arguments. Argument one is the path to the .zyk output "
    "file. Agument two is the name of the Particle or NParticle source object.";

TEST(PluginRegistrationTest, RegistersExactlyZYKExporterAndUnregistersIt) {
  zykhost::plugin_module plugin(ZYK_PLUGIN_FILE);
  EXPECT_EQ(plugin.api_version(), build_api_version);
  ASSERT_TRUE(plugin.initialize());
  // The whole list is compared, so a second registered command would fail here just as a missing
  // one would.
  EXPECT_EQ(zykhost::command_names(), names{"ZYKExporter"});
  EXPECT_EQ(plugin.vendor(), "Kelvrin Software");
  EXPECT_EQ(plugin.version(), "1.0");
  EXPECT_EQ(plugin.required_api_version(), "1.0");
  EXPECT_TRUE(plugin.uninitialize());
  EXPECT_TRUE(zykhost::command_names().empty());
}

TEST(PluginRegistrationTest, RefusedRegistrationIsPrintedAndReturned) {
  zykhost::plugin_module first(ZYK_PLUGIN_FILE);
  zykhost::plugin_module second(ZYK_PLUGIN_FILE);
  ASSERT_TRUE(first.initialize());
  // Drops what the first registration may have printed, so the lines compared below come from the
  // second module alone.
  zykhost::clear_console();
  testing::internal::CaptureStderr();
  const MStatus refused = second.initialize();
  const MStatus not_owner = second.uninitialize();
  const std::string err = testing::internal::GetCapturedStderr();
  // Taken from MStatus rather than spelled out, so the expected lines follow the host's own
  // wording of a failure.
  const std::string failure = MStatus(MStatus::kFailure).errorString().asChar();
  EXPECT_EQ(refused, MStatus::kFailure);
  EXPECT_EQ(not_owner, MStatus::kFailure);
  EXPECT_EQ(err,
            "Register ZYKExporter: " + failure + "\nDeregister ZYKExporter: " + failure + "\n");
  // Each message is expected in two places: on stderr with a newline, and as a status line of the
  // console without one.
  EXPECT_EQ(zykhost::console_lines(zykhost::console_kind::status),
            (names{"Register ZYKExporter: " + failure, "Deregister ZYKExporter: " + failure}));
  EXPECT_EQ(zykhost::command_names(), names{"ZYKExporter"});  // the first one's, untouched
}

TEST(PluginRegistrationTest, CommandIsNotUndoable) {
  zykhost::plugin_module plugin(ZYK_PLUGIN_FILE);
  plugin.initialize();
  // Calls the registered creator and takes ownership of the result. Being declared after plugin,
  // the command is destroyed before it.
  std::unique_ptr<MPxCommand> command(
      static_cast<MPxCommand*>(zykhost::find_command("ZYKExporter")()));
  EXPECT_FALSE(command->isUndoable());
  EXPECT_FALSE(command->hasSyntax());
}

TEST(PluginRegistrationTest, FewerThanTwoArgumentsShowTheUsage) {
  zykhost::plugin_module plugin(ZYK_PLUGIN_FILE);
  plugin.initialize();
  for (const names& args : {names{}, names{"out.zyk"}}) {
    SCOPED_TRACE(args.size());
    // Cleared on each pass, since the check below wants exactly one error line and the first pass
    // would otherwise leave its own behind.
    zykhost::clear_console();
    EXPECT_EQ(zykhost::run_command("ZYKExporter", args), MStatus::kFailure);
    EXPECT_EQ(zykhost::console_lines(zykhost::console_kind::error), names{usage_message});
  }
}

}  // namespace
