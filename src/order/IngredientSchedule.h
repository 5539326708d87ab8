// The ingredient schedule: how far each served order moves the ingredient bar, how many
// ingredients a full bar unlocks and which of the nine group pictures the unlock popup shows, by
// the number of orders served before this one (n, the stored "CakeNum"). The game owns 20
// ingredients; they are all earned over the first 30 orders, after which the bar is gone and the
// counter only climbs to 106.
//
// The table is plain data read top to bottom; the two rules below it (advance the bar, settle the
// order) are the bookkeeping shared by the unlock popup (NewIngreLock_Obj, which animates between
// them) and the rewarded skip (SkipIngreLock_Obj, which does not). No engine, no store: callers
// read and write the store themselves.
#pragma once

#include <span>
#include <string>

namespace cs {

struct ScheduleRow {
    int firstOrder = 0;       // n from ...
    int lastOrder = 0;        // ... to, inclusive
    float barStep = 0.0f;     // added to the bar by one served order
    int unlocks = 0;          // ingredients earned when the bar reaches kBarFull at this n
    int group = 0;            // the group picture shown while n is in this row
    bool clampsBar = false;   // the popup logs "FirstStep" and holds the bar at 1 (n 14 to 29)
};

// clang-format off
inline constexpr ScheduleRow kIngredientSchedule[] = {
    // first last  step    unlocks group clamps
    {  0,    1,    0.5f,   1,      0,    false},
    {  2,    5,    0.25f,  2,      1,    false},
    {  6,    9,    0.25f,  3,      2,    false},
    { 10,   13,    0.25f,  3,      3,    false},
    { 14,   17,    0.25f,  3,      4,    true },
    { 18,   20,    0.333f, 3,      5,    true },
    { 21,   22,    0.333f, 3,      6,    true },
    { 23,   23,    0.333f, 2,      6,    true },
    { 24,   25,    0.333f, 3,      7,    true },
    { 26,   26,    0.333f, 1,      7,    true },
    { 27,   28,    0.333f, 3,      8,    true },
    { 29,   29,    0.333f, 1,      8,    true },
};
// clang-format on

inline constexpr int kIngredientCount = 20;   // pictures in the ingredient list
inline constexpr int kIngredientGroups = 9;   // group pictures of the unlock popup
inline constexpr int kScheduleOrders = 30;    // from this n on there is no bar
inline constexpr int kLastCakeNum = 106;      // "CakeNum" stops here
inline constexpr float kBarFull = 0.99f;      // a bar at or above this unlocks its group

// The row for n; nullptr for n < 0 and n >= kScheduleOrders.
const ScheduleRow* ScheduleRowFor(int n);
// The group picture for n: its row's group, -1 when n has no row.
int ScheduleGroupFor(int n);

// The stored progress the schedule works on.
struct IngredientProgress {
    int cakeNum = 0;       // "CakeNum"
    float bar = 0.0f;      // "BarValPref"
    int ingredients = 1;   // "IngreToUnlock"
};

// How an order ended on the schedule.
enum class OrderOutcome { NoBar, BarMoved, GroupUnlocked };

// Adds n's bar step to the bar (n = progress.cakeNum). With `asThePopup`, rows that clamp hold the
// bar at 1 (the skip does not clamp). Returns true when n had a row (the bar moved).
bool AdvanceBar(IngredientProgress& progress, bool asThePopup);
// After the bar moved: a bar at or above kBarFull empties and unlocks n's group (never beyond the
// 20 ingredients); the counter advances by one, and never past kLastCakeNum. n is still
// progress.cakeNum, the value before this order.
OrderOutcome SettleOrder(IngredientProgress& progress);
// Both at once, as the skip does them.
OrderOutcome ServeOrder(IngredientProgress& progress, bool asThePopup);

// The bar as the popup writes it: the value times 100, rounded to the nearest whole number with
// halves to even, and " %".
std::string PercentText(float value);

std::span<const ScheduleRow> IngredientScheduleRows();

}  // namespace cs
