#include "core/store/repeatrule.h"

namespace Recurrence {

int WeekdayBit(TDateTime value)
{
    // DayOfWeek counts 1 = Monday ... 7 = Sunday; the mask starts at Sunday.
    return 1 << (DayOfWeek(value) % 7);
}

} // namespace Recurrence
