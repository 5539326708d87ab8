// The gift family's category draws; see GiftDraw.h.
#include "rewards/GiftDraw.h"

namespace cs {

// Turns counts of locked items into a reward by fixed bands, with no state and no random source of
// its own. A caller asks a popup's range function for n, draws r from 0 to n - 1 and passes r with
// the same counts to the matching category function. The range and the bands of a popup must
// change together, or some rewards become unreachable or change their odds.
const char* GiftRewardName(GiftReward reward) {
    switch (reward) {
        case GiftReward::Nothing: return "nothing";
        case GiftReward::Oven: return "oven";
        case GiftReward::Plate: return "plate";
        case GiftReward::Hearts: return "hearts";
        case GiftReward::Customer: return "customer";
    }
    // Reached only by a value outside the enum.
    return "nothing";
}

int GiftPopDrawRange(const LockedCounts& l) {
    if (l.ovens > 0 && l.plates > 0) return 80;
    if (l.ovens > 0 || l.plates > 0) return 40;
    return 0;
}

GiftReward GiftPopCategory(const LockedCounts& l, int r) {
    // Of the 80 numbers, 0 to 10 give an oven (11), 11 to 40 a plate (30) and 41 to 79 hearts
    // (39).
    if (l.ovens > 0 && l.plates > 0) return r <= 10 ? GiftReward::Oven : r <= 40 ? GiftReward::Plate : GiftReward::Hearts;
    // With one kind left, 21 of 40 numbers give the item and 19 give hearts.
    if (l.ovens > 0) return r <= 20 ? GiftReward::Oven : GiftReward::Hearts;
    if (l.plates > 0) return r <= 20 ? GiftReward::Plate : GiftReward::Hearts;
    return GiftReward::Hearts;
}

int GiftPopOnBtnDrawRange(const LockedCounts& l) {
    // All three kinds must be locked for the wide range. Two ovens and a plate but no customer
    // give 60.
    if (l.ovens > 0) return l.plates > 0 && l.customers > 0 ? 100 : 60;
    return l.plates > 0 ? 60 : 0;
}

GiftReward GiftPopOnBtnCategory(const LockedCounts& l, int r) {
    GiftReward drawn = GiftReward::Hearts;
    if (l.ovens > 0 && l.plates > 0 && l.customers > 0) {
        // r = 80 falls between hearts (41-79) and customers (81-99): hearts.
        drawn = r <= 10 ? GiftReward::Oven : r <= 40 ? GiftReward::Plate : r <= 80 ? GiftReward::Hearts : GiftReward::Customer;
    } else if (l.ovens > 0) {
        // This row also serves ovens and plates without customers; plates are then not drawn.
        // Ovens take 0 to 20, hearts 21 to 40 and the customer band 41 to 59.
        drawn = r <= 20 ? GiftReward::Oven : r <= 40 ? GiftReward::Hearts : GiftReward::Customer;
    } else if (l.plates > 0) {
        // r = 40 falls between hearts (21-39) and customers (41-59): hearts.
        drawn = r <= 20 ? GiftReward::Plate : r <= 40 ? GiftReward::Hearts : GiftReward::Customer;
    }
    // A customer band with no customer left to give pays hearts.
    if (drawn == GiftReward::Customer && l.customers <= 0) return GiftReward::Hearts;
    return drawn;
}

// Only a choice between two kinds needs a draw. With one kind left the category is already settled
// and r is ignored.
int HourlyGiftDrawRange(const LockedCounts& l) { return l.ovens > 0 && l.plates > 0 ? 2 : 0; }

GiftReward HourlyGiftCategory(const LockedCounts& l, int r) {
    if (l.ovens > 0 && l.plates > 0) return r == 1 ? GiftReward::Plate : GiftReward::Oven;
    if (l.ovens > 0) return GiftReward::Oven;
    if (l.plates > 0) return GiftReward::Plate;
    return GiftReward::Nothing;
}

}  // namespace cs
