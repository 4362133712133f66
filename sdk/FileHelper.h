#pragma once

#include <string>

namespace dc {

struct FileHelper {
    // Creates the folder part of `filePath` with every missing parent; nothing for an empty path.
    static void CreateDirectory(const std::string& filePath);
};

} // namespace dc
