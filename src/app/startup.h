#pragma once

#include "app/application.h"
#include "app/locations.h"

#include <QStringList>
#include <cstdint>

namespace tarnel {

// What the start-up reads from the machine, gathered by main() and injected by tests.
struct StartupEnvironment {
    QStringList arguments; // the command line without the program itself
    LocationEnvironment locations;
    std::uint64_t physicalMemory = 0;
    QStringList uiLanguages;
};

enum class StartupResult { RunMessageLoop, Quit };

// Turns a process launch into a running player, step by step in a fixed order, logging each step.
StartupResult RunStartup(Application& app, const StartupEnvironment& env);

// The about text: description, version and legal notice, one per line.
QString AboutText();

} // namespace tarnel
