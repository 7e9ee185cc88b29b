#pragma once
// mwswf --show: plays a movie in a window of its size through the game's Flash render and
// sound handlers, with the device and audio layers started as the game starts them.

#include <cstdint>
#include <string>
#include <vector>

namespace MwSwf {

struct ShowOptions {
   std::string moviePath;
   std::string frame;      // "" plays from the start; a number (0-based) or a label: go there and stop
   bool shot = false;      // write the pixels of the shown frame and quit
   float seconds = -1.0f;  // play this long, then quit; below 0: until the window closes
};

// 0 on success with png holding the shot when one was asked for; 1 with error set otherwise.
int showMovie(const ShowOptions& options, std::vector<std::uint8_t>& png, std::string& error);

} // namespace MwSwf
