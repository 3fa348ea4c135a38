#include "identity/age.h"

#include "identity/numbercore.h"

namespace identity {

int completedYears(std::uint32_t birth, std::uint32_t on)
{
    if (on < birth)
        return -1;
    const int birthYear = static_cast<int>(birth / 10000);
    const int year = static_cast<int>(on / 10000);
    std::uint32_t anniversary = birth % 10000; // mmdd
    if (anniversary == 229 && !core::isLeapYear(year))
        anniversary = 228;
    // The age of this year is reached the day after the anniversary.
    const int years = year - birthYear;
    const int age = on % 10000 > anniversary ? years : years - 1;
    return age < 0 ? 0 : age; // the day of birth
}

} // namespace identity
