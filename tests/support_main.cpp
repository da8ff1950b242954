#include <gtest/gtest.h>

// One main for every test executable: tests never touch real drives.
int main(int argc, char **argv) {
  setenv("ORVEK_REAL_DRIVES", "0", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
