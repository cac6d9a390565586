// The engine's exports arrive with the sound-system work; the library already builds and installs
// beside the program so that the program's loader has a file to find.
namespace tarnel::layer {
} // namespace tarnel::layer
