/*
 * Pins down when and in which order a world calls its components' entry points. Most tests add
 * Recorder components, which append "name.Entry" to a shared log, then run frames with tick and
 * compare the log; clearing it in between leaves just the frame of interest. The rest cover scene
 * loads, application pause, actions posted from another thread, and worlds that keep their own
 * state.
 */
#include "engine/core/TestWorld.h"

#include <gmock/gmock.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dc {
namespace {

using ::testing::ElementsAre;

// Records its entry points as "name.Entry".
struct Recorder : Component {
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    std::vector<std::string>& log;
    std::string name;
    // Lets a test act in the middle of a frame, just after this component's Update is logged.
    std::function<void()> onUpdate;
    void Awake() override { log.push_back(name + ".Awake"); }
    void OnEnable() override { log.push_back(name + ".OnEnable"); }
    void Start() override { log.push_back(name + ".Start"); }
    void Update() override {
        log.push_back(name + ".Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { log.push_back(name + ".LateUpdate"); }
    void OnDisable() override { log.push_back(name + ".OnDisable"); }
    void OnDestroy() override { log.push_back(name + ".OnDestroy"); }
};

// The log outlives the world, whose end still calls OnDisable and OnDestroy.
struct RecordLog {
    std::vector<std::string> log;
};

// RecordLog has to stay the first base: bases are destroyed in reverse order, so the log is still
// there while TestWorld goes.
class Lifecycle : public RecordLog, public TestWorld {
protected:
    Recorder& Add(const std::string& name, GameObject* parent = nullptr) {
        return GameObject::Create(name, parent).AddComponent<Recorder>(log, name);
    }
};

TEST_F(Lifecycle, AwakeAndOnEnableAtOnceStartBeforeTheFirstUpdateOnlyOnce) {
    Add("a");
    EXPECT_THAT(log, ElementsAre("a.Awake", "a.OnEnable"));
    world.tick();
    world.tick();
    // The second frame adds only Update and LateUpdate; Start isn't repeated.
    EXPECT_THAT(log, ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update",
                                 "a.LateUpdate"));
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsInTheNextFrame) {
    auto& a = Add("a");
    world.tick();
    log.clear();
    a.onUpdate = [&] {
        a.onUpdate = nullptr;
        Add("b");
    };
    world.tick();
    // b gets Awake and OnEnable inside AddComponent, but not even LateUpdate in the frame that
    // created it. In the next frame its Start comes before every Update, including that of the
    // older a.
    EXPECT_THAT(log, ElementsAre("a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate"));
    log.clear();
    world.tick();
    EXPECT_THAT(log, ElementsAre("b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
}

TEST_F(Lifecycle, ObjectDestroyedDuringUpdateGoesAtTheEndOfTheFrameAndIsNotUpdatedAgain) {
    auto& a = Add("a");
    auto& b = Add("b");
    world.tick();
    log.clear();
    a.onUpdate = [&] { GameObject::Destroy(b.gameObject()); };
    world.tick();
    // b is after a in the update order, yet gets no Update once destroyed.
    EXPECT_THAT(log, ElementsAre("a.Update", "a.LateUpdate", "b.OnDisable", "b.OnDestroy"));
    EXPECT_EQ(GameObject::Find("b"), nullptr);
}

TEST_F(Lifecycle, DestroyingAParentTakesItsChildren) {
    auto& parent = Add("parent");
    Add("child", &parent.gameObject());
    world.tick();
    log.clear();
    // The child is destroyed both by itself and through its parent, yet must get each call once.
    // OnDisable reaches the whole subtree before the first OnDestroy.
    GameObject::Destroy(parent.gameObject().GetChild(0));
    GameObject::Destroy(parent.gameObject());
    world.tick();
    EXPECT_THAT(log,
                ElementsAre("parent.OnDisable", "child.OnDisable", "parent.OnDestroy", "child.OnDestroy"));
    EXPECT_TRUE(world.sceneRoots().empty());
}

TEST_F(Lifecycle, ChildMovedOutOfADestroyedParentSurvives) {
    auto& parent = Add("parent");
    auto& child = Add("child", &parent.gameObject());
    world.tick();
    GameObject::Destroy(parent.gameObject());
    // Destroy takes along what is below the object when the frame ends. Moved out before that, the
    // child is no longer marked and gets its updates in the same frame.
    child.gameObject().SetParent(nullptr);
    log.clear();
    world.tick();
    EXPECT_THAT(log, ElementsAre("child.Update", "child.LateUpdate", "parent.OnDisable", "parent.OnDestroy"));
    EXPECT_EQ(GameObject::Find("child"), &child.gameObject());
}

TEST_F(Lifecycle, InactiveObjectAwakesWhenFirstActivated) {
    auto& object = GameObject::Create("a");
    object.SetActive(false);
    object.AddComponent<Recorder>(log, "a");
    world.tick();
    // A component added to an inactive object gets no calls at all, not even Awake.
    EXPECT_TRUE(log.empty());
    object.SetActive(true);
    world.tick();
    EXPECT_THAT(log, ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenAndReactivationDoesNotStartAgain) {
    auto& parent = Add("p");
    Add("c", &parent.gameObject());
    world.tick();
    log.clear();
    parent.gameObject().SetActive(false);
    // The calls come from SetActive itself, without a frame, and go to the parent before the
    // child.
    EXPECT_THAT(log, ElementsAre("p.OnDisable", "c.OnDisable"));
    EXPECT_FALSE(parent.gameObject().GetChild(0).activeInHierarchy());
    world.tick();
    log.clear();
    parent.gameObject().SetActive(true);
    world.tick();
    // Coming back brings OnEnable but no second Awake or Start.
    EXPECT_THAT(
        log, ElementsAre("p.OnEnable", "c.OnEnable", "p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate"));
}

TEST_F(Lifecycle, DisabledComponentStartsWhenEnabled) {
    auto& a = Add("a");
    a.SetEnabled(false);
    world.tick();
    // Awake and OnEnable ran when the component was added. Disabled before its first frame, it
    // hasn't had Start, which waits until it is enabled again.
    EXPECT_THAT(log, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable"));
    log.clear();
    a.SetEnabled(true);
    world.tick();
    EXPECT_THAT(log, ElementsAre("a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"));
}

TEST_F(Lifecycle, LateUpdateAloneIsEnoughToBeCalled) {
    struct Late : Component {
        int calls = 0;
        void LateUpdate() override { ++calls; }
    };
    auto& late = GameObject::Create("late").AddComponent<Late>();
    world.advance(0.05);
    late.SetEnabled(false);
    late.SetEnabled(true);
    world.advance(0.05);
    // Both advances count three frames each, so switching the component off and on neither drops
    // it from the LateUpdate calls nor enters it twice.
    EXPECT_EQ(late.calls, 6);
}

TEST_F(Lifecycle, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    auto& a = Add("a");
    Add("b");
    a.onUpdate = [] { throw std::runtime_error("boom"); };
    world.tick();
    // The throw costs a nothing but the rest of that Update: b is still updated and a still gets
    // its LateUpdate.
    EXPECT_THAT(log, ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                                 "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
    // The message names the component's type, the entry point and the object.
    EXPECT_TRUE(world.log().Contains("Exception in dc::(anonymous namespace)::Recorder.Update on a: boom"));
}

TEST_F(Lifecycle, SceneLoadDestroysSceneObjectsAndKeepsPersistentOnes) {
    Add("keep").gameObject().DontDestroyOnLoad();
    Add("old");
    std::vector<std::string> loaded;
    // The registered function builds the scene's objects; it runs when the load happens, not here.
    world.scenes().Register("Next", [&](World&) { Add("new"); });
    world.scenes().sceneLoaded.AddListener([&](const std::string& name) { loaded.push_back(name); });
    world.tick();
    world.scenes().LoadScene("Next");
    // LoadScene only requests the change, so the old objects can still be found until the frame
    // ends.
    EXPECT_NE(GameObject::Find("old"), nullptr); // at the end of the frame
    world.tick();
    EXPECT_EQ(GameObject::Find("old"), nullptr);
    EXPECT_NE(GameObject::Find("keep"), nullptr);
    EXPECT_NE(GameObject::Find("new"), nullptr);
    EXPECT_EQ(world.scenes().activeSceneName(), "Next");
    EXPECT_THAT(loaded, ElementsAre("Next"));
    log.clear();
    world.tick();
    // new was created by the load in the previous frame, so it starts now. keep is older and comes
    // first in the update order, and its Start isn't repeated.
    EXPECT_THAT(log,
                ElementsAre("new.Start", "keep.Update", "new.Update", "keep.LateUpdate", "new.LateUpdate"));
}

TEST_F(Lifecycle, UnknownSceneIsLoggedAndNothingChanges) {
    Add("a");
    world.scenes().LoadScene("Missing");
    world.tick();
    // A failed load must leave the current scene's objects in place.
    EXPECT_NE(GameObject::Find("a"), nullptr);
    EXPECT_TRUE(world.log().Contains("Scene 'Missing' couldn't be loaded"));
}

TEST_F(Lifecycle, ApplicationPauseReachesActiveComponents) {
    struct Pausable : Component {
        std::vector<bool> seen;
        void OnApplicationPause(bool paused) override { seen.push_back(paused); }
    };
    auto& active = GameObject::Create("a").AddComponent<Pausable>();
    auto& inactive = GameObject::Create("b").AddComponent<Pausable>();
    inactive.gameObject().SetActive(false);
    world.application().SetPaused(true);
    world.application().SetPaused(false);
    // Both changes arrive directly from SetPaused, without a frame in between.
    EXPECT_THAT(active.seen, ElementsAre(true, false));
    EXPECT_TRUE(inactive.seen.empty());
}

TEST_F(Lifecycle, PostedActionsRunOnTheNextFrameInOrder) {
    std::vector<int> order;
    std::thread worker([&] {
        // The worker only queues the actions; they run on the thread that ticks the world, so
        // order is written by this thread alone.
        world.post([&] { order.push_back(1); });
        world.post([&] { order.push_back(2); });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    world.tick();
    EXPECT_THAT(order, ElementsAre(1, 2));
}

TEST(Worlds, WorldsOnSeparateThreadsKeepTheirOwnState) {
    struct Host : Component {};
    auto run = [](int seed, int& frames, std::string& sceneObject) {
        WorldOptions options;
        options.logToConsole = false;
        options.seed = static_cast<std::uint64_t>(seed);
        World world(options);
        // Makes this world the current one on this thread; Create and Find take their world from
        // there.
        World::Scope scope(world);
        auto& host = GameObject::Create("host" + std::to_string(seed)).AddComponent<Host>();
        // The counter is passed as a parameter, not captured: the coroutine keeps its parameters,
        // while captures would live in the lambda object, which is gone after this statement.
        host.StartCoroutine([](int& f) -> Routine {
            for (;;) {
                co_await Wait(0.1);
                ++f;
            }
        }(frames));
        world.advance(10);
        // Looks for both names, so a world that saw the other thread's objects would report the
        // wrong host.
        sceneObject = GameObject::Find("host1") ? "host1" : GameObject::Find("host2") ? "host2" : "";
    };
    int framesA = 0, framesB = 0;
    std::string foundA, foundB;
    std::thread a(run, 1, std::ref(framesA), std::ref(foundA));
    std::thread b(run, 2, std::ref(framesB), std::ref(foundB));
    a.join();
    b.join();
    // Equal simulated time must give equally many wake-ups, however the two threads are scheduled.
    EXPECT_EQ(framesA, framesB);
    EXPECT_EQ(foundA, "host1");
    EXPECT_EQ(foundB, "host2");
}

struct Counter {
    int value = 0;
};

TEST_F(Lifecycle, SingletonsArePerWorld) {
    World other(Quiet());
    world.singleton<Counter>().value = 5;
    EXPECT_EQ(world.singleton<Counter>().value, 5);
    EXPECT_EQ(other.singleton<Counter>().value, 0);
    // Constructing other didn't make it current; only a Scope does, and its end brings back the
    // world before it.
    EXPECT_EQ(World::current(), &world);
    {
        World::Scope inner(other);
        EXPECT_EQ(World::current(), &other);
    }
    EXPECT_EQ(World::current(), &world);
}

} // namespace
} // namespace dc
