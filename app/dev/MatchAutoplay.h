#pragma once

namespace dc {

class World;

// For runs nobody plays by hand (process tests, watching, measuring): the computer plays the
// local seat of the match scene now loaded.
void PlayLocalSeatByComputer();

// The same for every match scene `world` loads from now on. With `matchTimeScale` game time runs
// that many times faster inside a match only: the menu and matchmaking keep real time, so that
// separate processes still meet within the bot wait.
void AutoplayEveryMatch(World& world, float matchTimeScale = 1);

} // namespace dc
