// The settings file: its text form survives damage line by line, and the
// store is read and rewritten whole at the path ORVEK_REGISTRY names.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/registry.h"
#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"

namespace {

using platform::RegistryKeys;

TEST(Registry, TextFormRoundTripsAndSkipsWhatItCannotRead) {
  RegistryKeys keys;
  keys["SOFTWARE\\OrvekISO"]["Main_Width"].Number = 4294967295u;
  platform::RegistryValue text;
  text.IsNumber = false;
  text.Text = "C:\\a\nb [x]";
  keys["SOFTWARE\\OrvekISO\\Reopen"]["File0"] = text;
  const RegistryKeys back = platform::ParseRegistry(platform::FormatRegistry(keys));
  EXPECT_EQ(back.at("SOFTWARE\\OrvekISO").at("Main_Width").Number, 4294967295u);
  EXPECT_EQ(back.at("SOFTWARE\\OrvekISO\\Reopen").at("File0").Text, "C:\\a\nb [x]");

  // A value name that opens with '[' must not come back as a key header.
  RegistryKeys bracketed;
  text.Text = "b]";
  bracketed["K"]["[a"] = text;
  bracketed["K"]["[c"].Number = 7;
  const RegistryKeys again = platform::ParseRegistry(platform::FormatRegistry(bracketed));
  ASSERT_EQ(again.size(), 1u);
  ASSERT_EQ(again.at("K").size(), 2u);
  EXPECT_EQ(again.at("K").at("[a").Text, "b]");
  EXPECT_EQ(again.at("K").at("[c").Number, 7u);

  const RegistryKeys damaged = platform::ParseRegistry("stray=d:1\n[K]\nok=d:5\nbig=d:4294967296\n"
                                                       "neg=d:-1\nnokind=5\n=d:3\nodd=x:1\nt=s:\r\n");
  ASSERT_EQ(damaged.count("K"), 1u);
  EXPECT_EQ(damaged.at("K").size(), 2u);
  EXPECT_EQ(damaged.at("K").at("ok").Number, 5u);
  EXPECT_EQ(damaged.at("K").at("t").Text, "");
}

TEST(Registry, StoreLivesInTheFileTheEnvironmentNames) {
  testsupport::ScratchDir dir;
  const std::string path = dir / "conf/OrvekISO/registry";
  setenv("ORVEK_REGISTRY", path.c_str(), 1);
  EXPECT_EQ(platform::RegistryPath(), path);
  EXPECT_TRUE(platform::LoadRegistry().empty());
  RegistryKeys keys;
  keys["SOFTWARE\\OrvekISO"]["we_visible"].Number = 1;
  ASSERT_TRUE(platform::SaveRegistry(keys));
  EXPECT_EQ(platform::LoadRegistry().at("SOFTWARE\\OrvekISO").at("we_visible").Number, 1u);
  // A store that cannot be written reports it and leaves nothing behind.
  setenv("ORVEK_REGISTRY", "/proc/orvek/registry", 1);
  EXPECT_FALSE(platform::SaveRegistry(keys));
  unsetenv("ORVEK_REGISTRY");
}

// A FIFO in the settings file's place is no store: it is not waited on.
TEST(Registry, FifoInTheStoresPlaceIsNotWaitedOn) {
  testsupport::ScratchDir dir;
  const std::string path = dir / "registry";
  ASSERT_TRUE(testsupport::MakeFifo(path));
  setenv("ORVEK_REGISTRY", path.c_str(), 1);
  testsupport::StuckFifoGuard guard(path, 10);
  EXPECT_TRUE(platform::LoadRegistry().empty());
  EXPECT_FALSE(guard.Unblocked()) << "the settings were read from a FIFO that nothing writes to";
  unsetenv("ORVEK_REGISTRY");
}

} // namespace
