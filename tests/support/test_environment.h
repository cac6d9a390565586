#pragma once

#include <QString>

namespace tarnel::test {

// ../shared/fixtures of the checkout (or $TARNEL_FIXTURES); empty when the folder is absent.
QString FixturesDir();
// Where the built program, the layer and the tools are.
QString BinDir();

} // namespace tarnel::test

// Skips the current test with a clear message when the shared fixtures are not there.
#define TARNEL_REQUIRE_FIXTURES()                                                                            \
    do {                                                                                                     \
        if (::tarnel::test::FixturesDir().isEmpty())                                                         \
            GTEST_SKIP() << "shared fixtures folder not found (../shared/fixtures or $TARNEL_FIXTURES)";     \
    } while (false)
