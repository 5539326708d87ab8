// The one door to the hearts balance ("HeartsCollect"): every screen reads, shows, adds and spends
// through it. Every payout (a flying heart, a video payout, a gift) adds through Hearts::Add and
// every purchase goes through Hearts::TrySpend, which checks the price against the balance at the
// very moment it subtracts: a button made usable by an earlier frame's balance can never spend
// hearts that are gone, and two payouts in one frame each read the balance the other just wrote,
// so none is lost or doubled. The balance never goes below zero and never wraps past the 32-bit
// limit. A stored balance below zero (an edited store) reads and shows as zero; it stays stored as
// it is until a payout or a purchase writes the balance.
// Depends on the progress store only.
#pragma once

#include <string>

namespace cs::Hearts {

// The balance as the screens count it: never below zero.
int Balance();
// The balance as a hearts counter shows it ("0" for a stored balance below zero).
std::string Shown();
// Adds `count` (which may be negative for a refund or a fee that may not overdraw) and returns
// the new balance, kept at zero or above.
int Add(int count);
// Subtracts `price` when the balance holds it; false (and nothing spent) when it does not.
bool TrySpend(int price);

}  // namespace cs::Hearts
