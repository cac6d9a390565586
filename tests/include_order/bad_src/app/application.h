#pragma once
#include "player/player.h"
namespace tarnel {
class Application {};
} // namespace tarnel
