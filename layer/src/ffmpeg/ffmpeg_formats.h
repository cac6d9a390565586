#pragma once

#include <string>
#include <vector>

namespace tarnel::layer::ffmpeg {

// The file extensions of sampled formats this FFmpeg build can both demux and decode, each checked against
// the libraries at run time (a build without, say, an APE decoder leaves out "ape").
std::vector<std::string> PlayableExtensions();

// "FFmpeg 5.1.6 (libavformat 59.27.100, libavcodec 59.37.100, libswresample 4.7.100)".
std::string VersionText();

// The run-time libraries differ in major version from the ones the engine was built against.
bool VersionMismatch();

} // namespace tarnel::layer::ffmpeg
