#pragma once
// The one gate for files that scripts ask to write or delete: export, the save of objects and
// action maps, resource listings, compile, saveJournal, fileDelete and the compiled file exec
// writes beside a script. Saved games run as script, so such a path may come from a crafted
// file; it may only reach the user data folder and, for deletes, the working folder (where a
// relative delete is looked up too). Reading is never gated.
//
// The check is on the text of the path: "." and ".." are resolved, links are not followed.
// Main thread only, like the base folders it reads.

namespace Platform {

enum class ScriptFileChange { Write, Delete };

// True when a script may write (or delete) path. Otherwise prints
// "<function>: refused to write <path>: outside the user data folder" ("delete" for deletes)
// and answers false. An empty path passes, so callers keep their own message for it.
bool allowScriptFileChange(const char* function, const char* path, ScriptFileChange change = ScriptFileChange::Write);

} // namespace Platform
