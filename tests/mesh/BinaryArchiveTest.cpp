#include <gtest/gtest.h>
#include "mesh/BinaryArchive.h"
#include "tests/support/Bytes.h"
using namespace vx;
TEST(Smoke, WriteInt) {
  TStringStream s;
  TBinaryWriter w(s);
  w.WriteInt(70000);
  EXPECT_EQ(vxtest::Hex(s.DataString()), "04 70 11 01 00");
}
