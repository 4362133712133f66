#pragma once

#include <functional>

namespace dc::server {

// A thread that runs the jobs handed to it from any thread, one at a time, in the order given:
// the loop of an HTTP connection, to which the storage's writer hands back the end of the writes
// that loop asked for.
class JobQueue {
public:
    virtual ~JobQueue() = default;
    virtual void Post(std::function<void()> job) = 0;
};

} // namespace dc::server
