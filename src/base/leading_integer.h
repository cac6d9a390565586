#pragma once

#include <QStringView>

namespace tarnel {

// Optional blanks and sign, then digits up to the first other character; 0 without digits. Saturates at
// one billion either way, far beyond any range a setting or a timer accepts, so no later arithmetic
// overflows.
int LeadingInteger(QStringView text);

} // namespace tarnel
