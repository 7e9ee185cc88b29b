#pragma once
// The movie writer of mwswf: a line-based description (README.md) to SWF bytes. Shared by
// the tool, the tests and the benchmarks. Reproducible: the same description and files give
// the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace MwSwf {

struct BuildOptions {
   bool compress = false;    // "CWS" instead of "FWS"
   std::string baseFolder;   // where relative file names of the description are found
   std::string fontFolder;   // a second place to look for font files
};

// Builds the movie of a description; false with error "FILE:LINE: message" (name is the
// description's file name as given).
bool buildMovie(const std::string& name, const std::string& text, const BuildOptions& options,
                std::vector<std::uint8_t>& out, std::string& error);

} // namespace MwSwf
