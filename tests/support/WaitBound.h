#pragma once
// How long a test waits on real time for what must happen. It is only a bound that ends a
// hung test, never a measure of speed: generous enough for a machine whose every core is busy,
// and inside the 300 s that CTest gives each test process. Every real-time wait of the tests
// and their support uses this one bound.
namespace orv::test {

inline constexpr double kWaitBound = 240;

}  // namespace orv::test
