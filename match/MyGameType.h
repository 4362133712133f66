/*
 * Defines the kinds of match with fixed numbers and gives each its text, or "" for a value outside
 * them.
 */
#pragma once

namespace dc {

enum class MyGameType { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

inline const char* ToString(MyGameType type) {
    switch (type) {
    case MyGameType::TwoPlayer:
        return "TwoPlayer";
    case MyGameType::FourPlayer:
        return "FourPlayer";
    case MyGameType::Private:
        return "Private";
    }
    return "";
}

} // namespace dc
