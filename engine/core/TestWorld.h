#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace dc {

// A quiet headless world on the virtual clock, current for the test.
class TestWorld : public ::testing::Test {
protected:
    static WorldOptions Quiet(WorldOptions options = {}) {
        options.logToConsole = false;
        return options;
    }
    World world{Quiet()};
    World::Scope scope{world};
};

} // namespace dc
