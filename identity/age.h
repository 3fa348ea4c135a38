#pragma once
// Completed years of age (周岁) on a given day, as Chinese law counts them:
// a person reaches age N at the start of the day after the Nth anniversary
// of the birth date, so on the anniversary itself the age is still N - 1.
// The anniversary of a 29 February birth in a common year is 28 February
// (the month's last day), so that age is reached on 1 March.

#include <cstdint>

namespace identity {

// Completed years on day on for a person born on birth (both yyyymmdd,
// calendar days); -1 when on is before the birth.
int completedYears(std::uint32_t birth, std::uint32_t on);

} // namespace identity
