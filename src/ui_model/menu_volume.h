#pragma once

namespace tarnel {

// The volume (0..255) a volume menu command sets, starting from `current`: up and down by 10, mute, and
// 10 %..100 % as (code - 345) * 25.5 truncated. -1 for codes that are no volume command (343 and 344
// included: they do nothing).
int VolumeForMenuCode(int code, int current);

} // namespace tarnel
