#pragma once
// The event project: the text file ("korub_ep2.fev") that names every sound event, the
// category it mixes in and the sound files it plays. Parsing is pure (no files, no console);
// the event system reads the file, parses it and prints the errors collected here.
//
// Format, one directive per line; "#" starts a comment; blank lines are skipped:
//
//   fev 1                                       first directive: format tag and version
//   project korub_ep2                           project name, first part of every event path
//   category ingame/dialog_pause                a category by its path below "master";
//                                               missing parents are created
//   event korub_ep2/permanent/Global/footfall_wood sound=wood1.wav,wood2.wav category=ingame
//         volume=0.8 loop=0 mode=3d min=1 max=40 playbacks=4
//
// Event keys (all but sound optional): sound = one or more files below the media path,
// comma-separated, played in turn; category (default "master"); volume 0..1 (1); loop 0/1
// (0); mode 2d or 3d (2d); min and max = 3-D distances in metres (1, 100): full volume within
// min, falling as min/distance up to max, silent beyond; playbacks = instances that may sound
// at once, 1..64 (1); starting one more stops the oldest. A value may be double-quoted to
// hold spaces. An event path has the project name and at least a group and a name; every
// path prefix between the project name and the event name is an event group.
//
// Errors name the file and line ("korub_ep2.fev(7): unknown key 'volme'"); a bad line is
// skipped and the rest is read. Only a missing header or project line fails the whole file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Audio {

struct EventDesc {
   std::string path;                // full path, "korub_ep2/permanent/Global/footfall_wood"
   std::string category = "master"; // category path
   std::vector<std::string> sounds; // file names below the media path
   float volume = 1.0f;
   bool loop = false;
   bool is3d = false;
   float minDistance = 1.0f;   // metres
   float maxDistance = 100.0f; // metres
   std::uint32_t maxPlaybacks = 1;
};

struct EventProjectDesc {
   std::string name;                    // project name
   std::vector<std::string> categories; // declared category paths (parents before children)
   std::vector<EventDesc> events;
   std::vector<std::string> errors; // "file(line): message", in file order
};

inline constexpr std::size_t kMaxProjectBytes = 4u << 20;
inline constexpr std::size_t kMaxProjectEvents = 16384;

// Parses project text. False (with errors) when the file has no valid header or project line.
bool parseEventProject(std::string_view text, std::string_view fileName, EventProjectDesc& out);

} // namespace Audio
