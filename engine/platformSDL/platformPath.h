#pragma once
// Path rules shared by every file service: what counts as absolute, how a path is tidied and
// how two parts are joined. Pure text functions on UTF-8; any thread; they never fail.
//
// Paths use "/" inside the program; "\" written by scripts or old data is turned into "/".
// There are no fixed-size buffers: long paths stay whole.

#include <string>
#include <string_view>

namespace Platform {

// True for "/x", "\x", "X:/x" and "X:\x"; a drive letter and colon alone ("X:x") is relative.
bool isAbsolutePath(std::string_view path);
// True for the drive-letter form ("X:/", "X:\"), which names nothing on this platform.
bool isDrivePath(std::string_view path);
// Turns every "\" into "/" and drops one trailing "/" (a lone root "/" or "X:/" stays).
std::string normalizePath(std::string_view path);
// base + "/" + name (no "/" added when base ends in one, none at all when base is empty), normalised.
std::string joinPath(std::string_view base, std::string_view name);
// Everything before the last "/" of a normalised path; "" when it has none.
std::string_view folderOf(std::string_view normalizedPath);

} // namespace Platform
