#pragma once
namespace tarnel {
class Application;
struct Player {};
// A state header with an operation: not allowed in the catalogue.
void ResetPlayer(Application& app);
} // namespace tarnel
