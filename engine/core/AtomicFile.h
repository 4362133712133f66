#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dc {

// Replaces `file` with `contents` so that a crash at any moment leaves either
// the old or the new file: write "<file>.tmp", flush it to the disk, rename it
// over `file`, flush the folder. `beforeRename` runs between the flush and the
// rename (tests use it to stand for a crash there). False with the reason in
// `error` on failure; the old file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error,
                         const std::function<void()>& beforeRename = {});

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

} // namespace dc
