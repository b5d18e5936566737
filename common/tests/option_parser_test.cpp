// The one reading of a command line of the tools and zykhost: options by table, values after a
// space or '=', operands in order, and the usage errors it gives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/option_parser.hpp"

namespace {

// What a table of three options saw: each option applied as "name=value;", and the operands.
struct seen {
  std::string applied;
  std::vector<std::string> operands;
};

seen parse(std::vector<std::string> args, const zykcommon::parse_settings& settings = {}) {
  seen s;
  auto record = [&s](const std::string& name, const std::string& value) {
    s.applied += name + "=" + value + ";";
  };
  const std::vector<zykcommon::option_rule> rules = {
      {"--size", true, record},
      {"--quiet", false, record},
      {"-q", false, record},
      {"--help", false, record, true},
  };
  args.insert(args.begin(), "tool");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  s.operands =
      zykcommon::parse_arguments(static_cast<int>(argv.size()), argv.data(), rules, settings);
  return s;
}

TEST(OptionParser, ReadsOptionsAndOperands) {
  const struct {
    std::vector<std::string> args;
    std::string applied;
    std::vector<std::string> operands;
  } cases[] = {
      {{"a", "--size", "3", "b"}, "--size=3;", {"a", "b"}},
      {{"--size=3", "--size=", "--size==x"}, "--size=3;--size=;--size==x;", {}},
      {{"--size", "--quiet"}, "--size=--quiet;", {}},  // a value may start with '-'
      {{"-q", "--quiet", "-"}, "-q=;--quiet=;", {"-"}},
      {{"", "a b", "it's \"x\""}, "", {"", "a b", "it's \"x\""}},
      {{"--", "--quiet", "-q", "--"}, "", {"--quiet", "-q", "--"}},
      {{"a", "--help", "--unknown", "b"}, "--help=;", {"a"}},  // --help ends the reading
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
    const seen s = parse(c.args);
    EXPECT_EQ(s.applied, c.applied);
    EXPECT_EQ(s.operands, c.operands);
  }
}

TEST(OptionParser, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--fast"}, "unknown option --fast"},
      {{"--fast=1"}, "unknown option --fast"},
      {{"-q=1"}, "unknown option -q=1"},  // short options carry no "=value"
      {{"-x"}, "unknown option -x"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"a", "--size"}, "--size needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      parse(c.args);
      ADD_FAILURE() << "no usage error";
    } catch (const zykcommon::usage_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  std::ostringstream err;
  zykcommon::print_usage_error(err, "zykinfo", "unknown option --a\nb");
  EXPECT_EQ(err.str(), "zykinfo: unknown option --a\\nb\nTry 'zykinfo --help'.\n");
}

// zykhost's way: the first operand (the command) ends the options, and every argument after
// it is the command's own, "--" and options included.
TEST(OptionParser, OptionsBeforeOperands) {
  zykcommon::parse_settings settings;
  settings.options_before_operands = true;
  const struct {
    std::vector<std::string> args;
    std::string applied;
    std::vector<std::string> operands;
  } cases[] = {
      {{"--size", "3", "cmd", "--quiet", "--size=4", "--", "-x"},
       "--size=3;",
       {"cmd", "--quiet", "--size=4", "--", "-x"}},
      {{"-q", "--", "--quiet", "a"}, "-q=;", {"--quiet", "a"}},
      {{"--quiet"}, "--quiet=;", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const seen s = parse(c.args, settings);
    EXPECT_EQ(s.applied, c.applied);
    EXPECT_EQ(s.operands, c.operands);
  }

  settings.missing_value = "expects a value";
  try {
    parse({"--size"}, settings);
    ADD_FAILURE() << "no usage error";
  } catch (const zykcommon::usage_error& e) {
    EXPECT_STREQ(e.what(), "--size expects a value");
  }
}

TEST(OptionParser, WholeNumbers) {
  const struct {
    const char* text;
    bool whole;
    std::uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"007", true, 7},
      {"18446744073709551615", true, 18446744073709551615u},
      {"18446744073709551616", false, 0},  // one more than 64 bits hold
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e3", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint64_t value = 99;
    EXPECT_EQ(zykcommon::read_whole_number(c.text, value), c.whole);
    EXPECT_EQ(value, c.whole ? c.value : 99u);
  }
}

}  // namespace
