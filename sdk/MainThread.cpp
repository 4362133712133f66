/*
 * Two dispatchers per world run queued actions from their Update: MainThread drains its queue,
 * NetWork takes one action per frame and only while online. Instance looks in a slot among the
 * world's singletons and creates the object on first use. A delayed action waits in a routine and
 * then joins the same queue.
 */
#include "sdk/MainThread.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <stdexcept>
#include <string>

namespace dc {

namespace {

struct MainThreadSlot {
    MainThread* instance = nullptr;
};
struct NetWorkSlot {
    NetWork* instance = nullptr;
};

void LogActionError(const std::string& what) {
    Debug::LogError(what);
}

// The routine holds its own reference to the queue. The delay is a minimum: on NetWork, an action
// due after 3 seconds still waits for a connection and for its turn.
Routine AddAfter(std::shared_ptr<ActionQueue> queue, std::function<void()> action, float seconds) {
    co_await Wait(seconds);
    queue->Add(std::move(action));
}

// The world of the calling thread; a thread without one (an advert network's, a worker's) is
// refused before anything is touched.
World& WorldOfThisThread(const char* name) {
    World* world = World::current();
    if (!world) {
        throw std::logic_error(std::string(name) +
                               "::Instance() needs the world's thread; take MainThread::Instance().queue() "
                               "there and add to that queue from other threads");
    }
    return *world;
}

// The slot is filled only after AddComponent returns, so T must not call its own Instance() while
// being added: it would find the slot empty and create a second object.
template <class T, class Slot>
T& CreateOn(Slot& slot, const char* name) {
    GameObject& object = GameObject::Create(name);
    object.DontDestroyOnLoad();
    slot.instance = &object.AddComponent<T>();
    return *slot.instance;
}

} // namespace

MainThread& MainThread::Instance() {
    MainThreadSlot& slot = WorldOfThisThread("MainThread").singleton<MainThreadSlot>();
    if (!slot.instance) CreateOn<MainThread>(slot, "MainThread");
    return *slot.instance;
}

void MainThread::Execute(std::function<void()> action) {
    queue_->Add(std::move(action));
}

void MainThread::Execute(std::function<void()> action, float seconds) {
    StartCoroutine(AddAfter(queue_, std::move(action), seconds));
}

void MainThread::Awake() {
    queue_->SetWakeups(&world().wakeups());
}

void MainThread::Update() {
    queue_->RunAll(LogActionError);
}

void MainThread::OnApplicationPause(bool paused) {
    OnApplicationPauseEvent.Invoke(paused);
}

void MainThread::OnDestroy() {
    // Other threads may hold the queue longer than the world lives, so it must not keep a pointer
    // to the world's wakeups.
    queue_->SetWakeups(nullptr);
    MainThreadSlot& slot = world().singleton<MainThreadSlot>();
    // Only the registered component clears the slot; destroying another one leaves the dispatcher
    // reachable.
    if (slot.instance == this) slot.instance = nullptr;
}

NetWork& NetWork::Instance() {
    NetWorkSlot& slot = WorldOfThisThread("NetWork").singleton<NetWorkSlot>();
    if (!slot.instance) CreateOn<NetWork>(slot, "NetWork");
    return *slot.instance;
}

void NetWork::Execute(std::function<void()> action) {
    queue_->Add(std::move(action));
}

void NetWork::Execute(std::function<void()> action, float seconds) {
    StartCoroutine(AddAfter(queue_, std::move(action), seconds));
}

void NetWork::Update() {
    NetworkReachability reachability = world().application().internetReachability;
    if (reachability == NetworkReachability::ReachableViaCarrierDataNetwork ||
        reachability == NetworkReachability::ReachableViaLocalAreaNetwork) {
        queue_->RunOne(LogActionError);
        // One action ran, so the rest need further frames: three queued actions take three online
        // frames. Offline, nothing is requested here and the queue is kept.
        if (queue_->size() > 0) world().RequestFrameIn(0);
    }
}

void NetWork::Awake() {
    queue_->SetWakeups(&world().wakeups());
}

void NetWork::OnDestroy() {
    queue_->SetWakeups(nullptr);
    NetWorkSlot& slot = world().singleton<NetWorkSlot>();
    if (slot.instance == this) slot.instance = nullptr;
}

} // namespace dc
