// The zones of the oven's temperature needle. The bake rules read z, the z component of the
// needle's local rotation quaternion: the needle turns only about z, from +5 degrees (rest) to
// -170 (full heat), so z = sin(angle / 2) and a smaller z is a hotter oven. The angles in the
// comments are for orientation only; the thermometer band art is drawn at the same switches.
#pragma once

namespace cs::NeedleZones {

constexpr float kNeedleRest = 5.0f;     // degrees
constexpr float kNeedleFull = -170.0f;  // degrees

// Above -10.7 degrees: the cake stays raw here.
constexpr bool IsCold(float z) { return z > -0.093f; }
// Above -39.8 degrees: the "Hold Me" hint may show.
constexpr bool AsksToHold(float z) { return z > -0.34f; }
// -66.7 to -98.9 degrees: the quality bar fills.
constexpr bool InIdealBand(float z) { return z > -0.76f && z < -0.55f; }
// Beyond -116.4 degrees: the "Release Me" hint may show.
constexpr bool AsksToRelease(float z) { return z < -0.85f; }
// -10.7 to -158.8 degrees: the cake cooks.
constexpr bool InCookingBand(float z) { return z > -0.983f && z < -0.093f; }
// Beyond -158.8 degrees: the cake burns.
constexpr bool IsBurning(float z) { return z < -0.983f; }

}  // namespace cs::NeedleZones
