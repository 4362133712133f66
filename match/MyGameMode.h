/*
 * Defines the game modes with fixed numbers and gives each its text, or "" for any other value.
 */
#pragma once

namespace dc {

enum class MyGameMode { Classic = 0, Master = 1, Quick = 2 };

inline const char* ToString(MyGameMode mode) {
    switch (mode) {
    case MyGameMode::Classic:
        return "Classic";
    case MyGameMode::Master:
        return "Master";
    case MyGameMode::Quick:
        return "Quick";
    }
    return "";
}

} // namespace dc
