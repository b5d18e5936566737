// The fountain: N particles at every frame, ids kept while a particle lives, births and
// deaths at a steady rate, and paths whose velocity is their derivative.

#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/scene.h>

#include <maya/MFn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "node_arrays.hpp"

using zyk_test::doubles;
using zyk_test::vectors;

namespace {

/// The fountain's arrays at one frame.
struct fountain_frame {
  MVectorArray position, velocity, colour;
  MDoubleArray id, opacity;

  /// The index of each id.
  std::map<double, unsigned int> index() const {
    std::map<double, unsigned int> where;
    for (unsigned int i = 0; i < id.length(); ++i) where[id[i]] = i;
    return where;
  }
};

fountain_frame fountain_at(unsigned int count, double frame, double fps = 24.0,
                           std::uint64_t seed = zykhost::fountain_seed) {
  zykhost::scene s;
  const MObject n = s.add_node(s.world(), "n", MFn::kNParticle);
  zykhost::generate_fountain(s, n, count, seed, zykhost::fountain_time{frame, fps});
  return {vectors(n, "position"), vectors(n, "velocity"), vectors(n, "rgbPP"),
          doubles(n, "particleId"), doubles(n, "opacityPP")};
}

/// Every value of a frame, flattened for comparison.
std::vector<double> values(const fountain_frame& f) {
  std::vector<double> all;
  for (const MVectorArray* v : {&f.position, &f.velocity, &f.colour}) {
    for (unsigned int i = 0; i < v->length(); ++i) {
      all.insert(all.end(), {(*v)[i].x, (*v)[i].y, (*v)[i].z});
    }
  }
  for (const MDoubleArray* d : {&f.id, &f.opacity}) {
    for (unsigned int i = 0; i < d->length(); ++i) all.push_back((*d)[i]);
  }
  return all;
}

/// The ids of a that b does not hold.
unsigned int ids_missing_from(const fountain_frame& a, const fountain_frame& b) {
  const auto in_b = b.index();
  unsigned int missing = 0;
  for (unsigned int i = 0; i < a.id.length(); ++i) missing += in_b.count(a.id[i]) == 0;
  return missing;
}

constexpr double gravity = 9.81;

TEST(FountainTest, SameSeedAndTimeSameParticles) {
  EXPECT_EQ(values(fountain_at(200, 5)), values(fountain_at(200, 5)));
  EXPECT_NE(values(fountain_at(200, 5, 24, 7)), values(fountain_at(200, 5, 24, 8)));
  EXPECT_NE(values(fountain_at(200, 5)), values(fountain_at(200, 6)));
  EXPECT_TRUE(values(fountain_at(0, 5)).empty());
}

// Count consecutive ids, oldest first, at every frame; frame 1 holds 0 to count-1 and
// each lifetime (36 frames at 24 fps) brings count new ids.
TEST(FountainTest, EveryFrameHoldsCountConsecutiveIds) {
  struct case_t {
    unsigned int count;
    double frame, fps, first_id;
  };
  const case_t cases[] = {
      {1, 1, 24, 0},           {7, 1, 24, 0},           {1000, 1, 24, 0},   {1000, 37, 24, 1000},
      {1000, 2, 24, 28},       {1000, -35, 24, -1000},  {1000, 0, 24, -28}, {1000, 46, 30, 1000},
      {100, 10000, 24, 27775}, {3, 1000001, 24, 83333},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.count << " particles, frame " << c.frame << " at " << c.fps << " fps");
    const fountain_frame f = fountain_at(c.count, c.frame, c.fps);
    ASSERT_EQ(f.id.length(), c.count);
    ASSERT_EQ(f.position.length(), c.count);
    ASSERT_EQ(f.velocity.length(), c.count);
    ASSERT_EQ(f.colour.length(), c.count);
    ASSERT_EQ(f.opacity.length(), c.count);
    for (unsigned int i = 0; i < c.count; ++i) ASSERT_EQ(f.id[i], c.first_id + i);
  }
}

// A particle seen at frames F and F+1 moved by the mean of its two velocities over one
// frame (the midpoint rule, exact for a parabola), and its velocity changed by gravity.
TEST(FountainTest, AParticleMovesByItsVelocityFromFrameToFrame) {
  for (double fps : {24.0, 30.0, 23.976}) {
    for (double frame : {1.0, 2.0, 17.0, -3.0, 10000.0}) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame << " at " << fps << " fps");
      const fountain_frame a = fountain_at(500, frame, fps), b = fountain_at(500, frame + 1, fps);
      const auto in_b = b.index();
      unsigned int common = 0;
      for (unsigned int i = 0; i < a.id.length(); ++i) {
        const auto found = in_b.find(a.id[i]);
        if (found == in_b.end()) continue;
        ++common;
        const unsigned int j = found->second;
        const MVector &p0 = a.position[i], &p1 = b.position[j];
        const MVector &v0 = a.velocity[i], &v1 = b.velocity[j];
        ASSERT_NEAR(p1.x - p0.x, (v0.x + v1.x) * 0.5 / fps, 1e-9);
        ASSERT_NEAR(p1.y - p0.y, (v0.y + v1.y) * 0.5 / fps, 1e-9);
        ASSERT_NEAR(p1.z - p0.z, (v0.z + v1.z) * 0.5 / fps, 1e-9);
        ASSERT_EQ(b.velocity[j].x, a.velocity[i].x);
        ASSERT_EQ(b.velocity[j].z, a.velocity[i].z);
        ASSERT_NEAR(b.velocity[j].y - a.velocity[i].y, -gravity / fps, 1e-9);
      }
      // 500 births per 1.5 s: at most ceil(500 / (1.5 fps)) particles die in one frame.
      EXPECT_GE(common, 500u - static_cast<unsigned int>(std::ceil(500 / (1.5 * fps))));
    }
  }
}

// Births and deaths: count per lifetime, spread evenly over the frames.
TEST(FountainTest, BirthsAndDeathsRunAtASteadyRate) {
  const unsigned int count = 1000;  // at 24 fps, 27.8 births a frame
  fountain_frame previous = fountain_at(count, 1);
  unsigned int births_in_a_lifetime = 0;
  for (int frame = 2; frame <= 37; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    const fountain_frame current = fountain_at(count, frame);
    const unsigned int born = ids_missing_from(current, previous);
    EXPECT_EQ(ids_missing_from(previous, current), born);  // one dies for each one born
    EXPECT_TRUE(born == 27 || born == 28) << born;
    births_in_a_lifetime += born;
    previous = current;
  }
  EXPECT_EQ(births_in_a_lifetime, count);
  EXPECT_EQ(ids_missing_from(fountain_at(count, 1), fountain_at(count, 37)), count);
}

// A newborn sits at the nozzle moving at its launch speed; the oldest is falling, in the
// air, nearly faded out.
TEST(FountainTest, ParticlesAreBornAtTheNozzleAndDieInTheAir) {
  for (int frame = 1; frame <= 40; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    const fountain_frame f = fountain_at(300, frame);
    for (unsigned int i = 0; i < f.id.length(); ++i) {
      ASSERT_GE(f.position[i].y, 0.0);
      ASSERT_GE(f.opacity[i], 0.0);
      ASSERT_LE(f.opacity[i], 1.0);
    }
    const MVector newest = f.position[299];
    const double flown = std::sqrt(newest.x * newest.x + newest.y * newest.y + newest.z * newest.z);
    EXPECT_LT(flown, 10.0 * 1.5 / 300);  // at most one birth period of flight at 10 m/s
    EXPECT_LT(f.velocity[0].y, 0.0);
    EXPECT_LT(f.opacity[0], 0.02);
    EXPECT_GT(f.opacity[299], 0.99);
  }
}

TEST(FountainTest, RefusesAFrameRateOrFrameItCannotUse) {
  zykhost::scene s;
  const MObject n = s.add_node(s.world(), "n", MFn::kNParticle);
  struct case_t {
    unsigned int count;
    double frame, fps;
    const char* message;
  };
  const case_t cases[] = {
      {10, 1, 0, "the fountain needs a frame rate above 0, not 0"},
      {10, 1, -24, "the fountain needs a frame rate above 0, not -24"},
      {10, 1, NAN, "the fountain needs a frame rate above 0, not nan"},
      {10, 1, INFINITY, "the fountain needs a frame rate above 0, not inf"},
      {1, 2e9, 1e-7,
       "the fountain (1 particles, 1e-07 fps) cannot reach frame 2000000000: its particle ids "
       "would pass 2^52"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      zykhost::generate_fountain(s, n, c.count, 1, zykhost::fountain_time{c.frame, c.fps});
      ADD_FAILURE() << "no error";
    } catch (const zykhost::host_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
