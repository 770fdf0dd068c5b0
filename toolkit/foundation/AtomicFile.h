#pragma once

#include <optional>
#include <string>

namespace tk {

// Replaces the file at `path` with `data` so that a crash leaves either the
// old or the new complete file: a temporary file beside it is written,
// flushed and renamed over it, and the rename is flushed too. The folder is
// made when missing. False on failure, with the reason in `failure`.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string& failure);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);

}  // namespace tk
