// The ingredient schedule's rules; see IngredientSchedule.h.
#include "order/IngredientSchedule.h"

#include <algorithm>
#include <cmath>

namespace cs {

std::span<const ScheduleRow> IngredientScheduleRows() { return kIngredientSchedule; }

const ScheduleRow* ScheduleRowFor(int n) {
    for (const ScheduleRow& row : kIngredientSchedule)
        if (n >= row.firstOrder && n <= row.lastOrder) return &row;
    return nullptr;
}

int ScheduleGroupFor(int n) {
    const ScheduleRow* row = ScheduleRowFor(n);
    return row ? row->group : -1;
}

bool AdvanceBar(IngredientProgress& progress, bool asThePopup) {
    const ScheduleRow* row = ScheduleRowFor(progress.cakeNum);
    if (!row) return false;
    progress.bar += row->barStep;
    if (asThePopup && row->clampsBar && progress.bar > 1.0f) progress.bar = 1.0f;
    return true;
}

OrderOutcome SettleOrder(IngredientProgress& progress) {
    const ScheduleRow* row = ScheduleRowFor(progress.cakeNum);
    OrderOutcome outcome = OrderOutcome::NoBar;
    if (row) {
        outcome = OrderOutcome::BarMoved;
        if (progress.bar >= kBarFull) {
            progress.bar = 0.0f;
            // A save that skipped its way through the schedule could add past the list's end;
            // the list has 20 pictures, so the count stops there.
            progress.ingredients = std::min(progress.ingredients + row->unlocks, kIngredientCount);
            outcome = OrderOutcome::GroupUnlocked;
        }
    }
    if (progress.cakeNum < kLastCakeNum) progress.cakeNum += 1;
    return outcome;
}

OrderOutcome ServeOrder(IngredientProgress& progress, bool asThePopup) {
    AdvanceBar(progress, asThePopup);
    return SettleOrder(progress);
}

std::string PercentText(float value) {
    // nearbyint rounds halves to even in the default rounding mode, which the game never changes.
    const float percent = std::nearbyint(value * 100.0f);
    return std::to_string(static_cast<long long>(percent)) + " %";
}

}  // namespace cs
