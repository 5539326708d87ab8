// The category draws of the gift family, as plain functions of what is still locked and the
// drawn number, so every r of every row can be checked. Each draw ends in exactly one reward:
// GiftPopOnBtn's gaps (r = 80 in its first row, r = 40 in its third) belong to the band just
// below them, hearts; its customer band with no customer locked pays hearts, and every row
// with nothing of its kinds locked pays hearts. The timed gift gives nothing when neither an
// oven nor a plate is locked (its screen then pays hearts itself, see GiftFamily.h).
// Depends on nothing.
#pragma once

namespace cs {

enum class GiftReward { Nothing, Oven, Plate, Hearts, Customer };
const char* GiftRewardName(GiftReward reward);

struct LockedCounts {
    int ovens = 0;
    int plates = 0;
    int customers = 0;
};

// The draw range [0, n) of each popup's category draw for these locked counts; 0: no draw.
int GiftPopDrawRange(const LockedCounts& locked);
int GiftPopOnBtnDrawRange(const LockedCounts& locked);
int HourlyGiftDrawRange(const LockedCounts& locked);

// The reward of a drawn r (ignored when the range is 0).
GiftReward GiftPopCategory(const LockedCounts& locked, int r);
GiftReward GiftPopOnBtnCategory(const LockedCounts& locked, int r);
GiftReward HourlyGiftCategory(const LockedCounts& locked, int r);

}  // namespace cs
