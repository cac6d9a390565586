#pragma once

#include <QString>

namespace tarnel {

// The nice value of a priority setting: -2 (idle) 19, -1 10, 0 0, 1 -5, 2 -10, 3 (the strongest a desktop
// program gets; never real-time scheduling) -15.
int NiceForPriority(int priority);

// Sets the nice value of every thread of the process (Linux keeps it per thread; threads started later
// inherit it from their creator). Raising the priority needs rights: without them rtkit is asked, when it
// runs. Returns the reason of a failure, empty on success.
QString SetProcessNice(int nice);

} // namespace tarnel
