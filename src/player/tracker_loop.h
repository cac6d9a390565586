#pragma once

namespace tarnel {

class Application;

// After a start, a seek or a restart: forget the patterns seen and the loop.
void ResetPatternHistory(Application& app);

} // namespace tarnel
