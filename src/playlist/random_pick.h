#pragma once

namespace tarnel {

class Application;

// A random song row for random mode, 0 on a playlist without songs. Normally a block shuffle: a random
// block of 16 rows advances its own cursor through a fixed scrambled order. When played and skipped songs are
// both removed from the playlist anyway, a plain random row offset by the time of day.
int RandomPick(Application& app);

} // namespace tarnel
