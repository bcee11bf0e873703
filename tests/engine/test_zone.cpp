// Every engine test runs under Europe/Madrid, whatever zone the machine or the caller has: the
// wall-clock rules must be seen to shift by a real offset (and across a daylight-saving change), and
// a test's expectation must not depend on where it runs. ctest sets the same zone; running the binary
// by hand gets it from here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class MadridZone : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("TZ", "Europe/Madrid", 1);
    tzset();
  }
};

const auto* const kZone = ::testing::AddGlobalTestEnvironment(new MadridZone);

}  // namespace
