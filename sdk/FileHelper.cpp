/*
 * Creates the folders above a file path without throwing on a filesystem error; the caller meets a
 * failure when opening the file.
 */
#include "sdk/FileHelper.h"

#include <filesystem>

namespace dc {

void FileHelper::CreateDirectory(const std::string& filePath) {
    if (filePath.empty()) return;
    std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
    }
}

} // namespace dc
