/*
 * Checks tweens, sequences and animator states against the clock of `TestWorld`, recording values
 * and end times through callbacks that capture locals. `advance` covers a span of time, `tick`
 * runs one frame and `advanceToNextEvent` jumps to the next due moment. Several tests create a
 * tween inside a frame, to pin down that its time counts from that frame and not from the one
 * before.
 */
#include "engine/core/Animator.h"
#include "engine/core/TestWorld.h"

#include <algorithm>
#include <gmock/gmock.h>

namespace dc {
namespace {

using ::testing::ElementsAre;

class Tweening : public TestWorld {
protected:
    // The values a Value tween from `from` to `to` goes through.
    std::vector<float> Trace(Ease ease, float from, float to) {
        std::vector<float> values;
        world.tweens().Value(from, to, 1, [&](float v) { values.push_back(v); }).SetEase(ease);
        // Running past the 1 s duration makes the last recorded value the one applied at the end.
        world.advance(1.5);
        return values;
    }
};

TEST_F(Tweening, InBackDipsBelowItsStartAndOutBackOvershootsItsEnd) {
    auto in = Trace(Ease::InBack, 10, 20);
    // The Back curves leave the range between start and end, so the extremes are checked as well
    // as the last value.
    EXPECT_LT(*std::min_element(in.begin(), in.end()), 10);
    EXPECT_FLOAT_EQ(in.back(), 20);
    auto out = Trace(Ease::OutBack, 10, 20);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 20);
    EXPECT_FLOAT_EQ(out.back(), 20);
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHasItsShapeAtTheMiddle) {
    struct Case {
        Ease ease;
        float middle;
    };
    // The middles follow from the formulas: InQuad gives 0.5 squared, 0.25, and OutQuad mirrors it
    // to 0.75. The symmetric InOut curves cross 0.5 there.
    const Case cases[] = {
        {Ease::Linear, 0.5f},       {Ease::InQuad, 0.25f},    {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},  {Ease::OutCubic, 0.875f},
        {Ease::InOutSine, 0.5f},    {Ease::InOutCubic, 0.5f}, {Ease::InOutBack, 0.5f},
        {Ease::OutBounce, 0.7656f},
    };
    for (auto& c : cases) {
        // A failure inside the loop then reports which curve it belongs to, by its enum number.
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_FLOAT_EQ(Evaluate(c.ease, 0), 0);
        EXPECT_FLOAT_EQ(Evaluate(c.ease, 1), 1);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.middle, 1e-3);
    }
}

TEST_F(Tweening, SequenceOfTweenIntervalAndCompletion) {
    auto& object = GameObject::Create("pawn");
    std::vector<std::string> events;
    // The move takes 0.5 s and the interval 1.5 s, so the callback is due at 2.0 s of scaled time.
    auto& move = world.tweens().Move(object.transform(), {100, 0}, 0.5f).SetEase(Ease::Linear);
    world.tweens()
        .Sequence()
        .Append(move)
        .AppendInterval(1.5f)
        .AppendCallback([&] { events.push_back("callback at " + std::to_string(world.scaledNow())); })
        .OnComplete([&] { events.push_back("complete"); });
    world.advance(0.25);
    EXPECT_NEAR(object.transform().anchoredPosition.x, 50, 1e-3);
    world.advance(0.25);
    EXPECT_FLOAT_EQ(object.transform().anchoredPosition.x, 100);
    // This reaches 1.9 s, just short of the end of the interval.
    world.advance(1.4);
    EXPECT_TRUE(events.empty());
    world.advance(0.1);
    // A callback takes no time, so the sequence completes in the same step that runs it.
    ASSERT_EQ(events.size(), 2u);
    // The 17 characters cover the text and three decimals, which leaves out the smaller digits of
    // the summed frame steps.
    EXPECT_EQ(events[0].substr(0, 17), "callback at 2.000");
    EXPECT_EQ(events[1], "complete");
    EXPECT_EQ(world.tweens().activeCount(), 0u);
}

TEST_F(Tweening, DelayUpdateAndCompleteCallbacks) {
    int updates = 0;
    bool complete = false;
    float last = 0;
    world.tweens()
        .Value(0, 1, 0.5f, [&](float v) { last = v; })
        .SetDelay(1)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { complete = true; });
    // While the delay lasts, `Advance` returns before it reaches the update callback.
    world.advance(0.9);
    EXPECT_EQ(updates, 0);
    world.advance(0.6);
    // The tween's half second spans about 30 frames of 1/60 s, so 20 leaves a margin without
    // fixing the exact count.
    EXPECT_GT(updates, 20);
    EXPECT_TRUE(complete);
    EXPECT_FLOAT_EQ(last, 1);
}

TEST_F(Tweening, PausePlayAndKill) {
    float value = 0;
    auto& tween = world.tweens().Value(0, 1, 1, [&](float v) { value = v; }).SetEase(Ease::Linear);
    world.advance(0.5);
    tween.Pause();
    float paused = value;
    // The paused second must not count: 0.5 s before it and 0.25 s after it add up to 0.75.
    world.advance(1);
    EXPECT_FLOAT_EQ(value, paused);
    tween.Play();
    world.advance(0.25);
    EXPECT_NEAR(value, 0.75f, 1e-3);
    // The id is read before the kill because the reference is only promised to be valid until
    // then.
    std::uint64_t id = tween.id();
    world.tweens().Kill(id);
    EXPECT_FALSE(world.tweens().IsActive(id));
    world.advance(1);
    // A kill without completion leaves the value where it was instead of jumping to 1.
    EXPECT_NEAR(value, 0.75f, 1e-3);
}

TEST_F(Tweening, YoyoLoopsComeBack) {
    float value = -1;
    float highest = 0;
    world.tweens()
        .Value(0, 10, 0.5f,
               [&](float v) {
                   value = v;
                   highest = std::max(highest, v);
               })
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Yoyo);
    // One loop lasts 0.5 s, so this is the turning point, where the value peaks at 10.
    world.advance(0.5);
    EXPECT_NEAR(highest, 10, 1e-3);
    world.advance(0.6);
    // Two Yoyo loops end on the start value, applied exactly, hence the strict comparison with 0.
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_EQ(world.tweens().activeCount(), 0u);
}

TEST_F(Tweening, KillWithCompleteJumpsToTheEnd) {
    float value = 0;
    bool complete = false;
    auto& tween =
        world.tweens().Value(0, 1, 10, [&](float v) { value = v; }).OnComplete([&] { complete = true; });
    // No frame has run yet, so both the final value and the completion callback have to come from
    // within this call.
    tween.Kill(true);
    EXPECT_FLOAT_EQ(value, 1);
    EXPECT_TRUE(complete);
}

TEST_F(Tweening, TweenDiesWithItsObject) {
    auto& object = GameObject::Create("dice");
    world.tweens().Scale(object.transform(), {2, 2, 1}, 1);
    world.advance(0.5);
    // `Scale` made the object the owner of the tween, so destroying it halfway has to end the
    // tween too.
    GameObject::Destroy(object);
    world.advance(1); // must not touch the freed transform
    EXPECT_EQ(world.tweens().activeCount(), 0u);
}

TEST_F(Tweening, AdvanceToNextEventLandsOnTheTweenEnd) {
    bool complete = false;
    // An empty value callback is allowed, since `Tween::Apply` checks it before calling. The tween
    // then serves as a plain 2.5 s timer.
    world.tweens().Value(0, 1, 2.5f, nullptr).OnComplete([&] { complete = true; });
    world.tick();
    world.advanceToNextEvent();
    EXPECT_TRUE(complete);
    EXPECT_NEAR(world.unscaledNow(), 2.5, 1e-6);
}

// Starts a 0.2 s linear move of its object to x = 100 in the Update of its first frame.
class MoveOnFirstUpdate : public Component {
public:
    void Update() override {
        // The guard keeps later frames from starting further moves on the same transform.
        if (started) return;
        started = true;
        world().tweens().Move(transform(), {100, 0}, 0.2f).SetEase(Ease::Linear).OnComplete([this] {
            completedAt = world().unscaledNow();
        });
    }
    bool started = false;
    double completedAt = -1;
};

TEST_F(Tweening, TweenCreatedDuringAFrameStartsMovingInTheNextFrame) {
    auto& mover = GameObject::Create("pawn").AddComponent<MoveOnFirstUpdate>();
    world.tick(); // Start and the first Update: the tween is created
    ASSERT_TRUE(mover.started);
    EXPECT_FLOAT_EQ(mover.transform().anchoredPosition.x, 0);
    world.tick();
    // One frame of 1/60 s out of 0.2 s covers a twelfth of the way, about 8.33.
    EXPECT_NEAR(mover.transform().anchoredPosition.x, 100 * (1.0 / 60) / 0.2, 1e-3);
}

TEST_F(Tweening, TweenCreatedAfterAVirtualClockJumpEndsAfterItsWholeDuration) {
    auto& pawn = GameObject::Create("pawn");
    // A bare component is enough here, as it only supplies `Invoke`.
    auto& host = pawn.AddComponent<Component>();
    double completedAt = -1;
    host.Invoke("hop", 1, [&] {
        world.tweens().Move(pawn.transform(), {100, 0}, 0.2f).OnComplete([&] {
            completedAt = world.unscaledNow();
        });
    });
    world.tick();               // Start
    world.advanceToNextEvent(); // a jump of 1 s to the invoke, which creates the tween
    EXPECT_NEAR(world.unscaledNow(), 1, 1e-6);
    // The frame that creates the tween has a step of a whole second. Had that been applied, the
    // 0.2 s move would already be over at 1 s instead of ending at 1.2 s.
    EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.x, 0);
    world.advanceToNextEvent();
    EXPECT_NEAR(completedAt, 1.2, 1e-6);
    EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.x, 100);
}

TEST_F(Tweening, SequenceCreatedDuringAFrameStartsInTheNextFrame) {
    auto& host = GameObject::Create("host").AddComponent<Component>();
    float value = 0;
    double completedAt = -1;
    host.Invoke("start", 0.5f, [&] {
        auto& tween = world.tweens().Value(0, 1, 0.2f, [&](float v) { value = v; }).SetEase(Ease::Linear);
        world.tweens().Sequence().AppendInterval(0.1f).Append(tween).OnComplete(
            [&] { completedAt = world.unscaledNow(); });
    });
    world.advance(0.5); // the last frame runs the invoke
    // The count includes the sequence and the tween inside it.
    ASSERT_EQ(world.tweens().activeCount(), 2u);
    EXPECT_FLOAT_EQ(value, 0);
    // `Tweens::NextEnd` looks at the sequence only, whose rest is 0.1 + 0.2 s, so the jump goes
    // from 0.5 to 0.8. The interval takes 0.1 of that step and passes 0.2 to the tween.
    world.advanceToNextEvent(); // the interval and the tween in one jump
    EXPECT_NEAR(completedAt, 0.8, 1e-6);
    EXPECT_FLOAT_EQ(value, 1);
}

TEST_F(Tweening, AnimatorStateEndsAfterItsLengthScaledBySpeed) {
    auto& animator = GameObject::Create("diceAnim").AddComponent<Animator>();
    animator.AddState("RollDiceAnimation", 0.8f);
    std::vector<std::string> ended;
    animator.OnStateEnd([&](const std::string& state) { ended.push_back(state); });
    // At double speed the 0.8 s state lasts 0.4 s, between the two checks at 0.35 and 0.41.
    animator.speed = 2;
    animator.Play("RollDiceAnimation");
    EXPECT_TRUE(animator.isPlaying());
    world.advance(0.35);
    EXPECT_TRUE(ended.empty());
    world.advance(0.06);
    EXPECT_THAT(ended, ElementsAre("RollDiceAnimation"));
    EXPECT_FALSE(animator.isPlaying());
    // Playing the same state again must restart it from zero, which the full 0.4 s jump confirms.
    animator.Play("RollDiceAnimation");
    double jumped = world.advanceToNextEvent();
    EXPECT_NEAR(jumped, 0.4, 1e-6);
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(Tweening, AnimatorPlayedAfterAVirtualClockJumpEndsAfterItsWholeLength) {
    auto& animator = GameObject::Create("bubble").AddComponent<Animator>();
    animator.AddState("MessageBubbleAnimation", 2.5f);
    double endedAt = -1;
    animator.OnStateEnd([&](const std::string&) { endedAt = world.unscaledNow(); });
    animator.Invoke("show", 1, [&] { animator.Play("MessageBubbleAnimation"); });
    world.tick();               // Start
    world.advanceToNextEvent(); // a jump of 1 s to the invoke, which plays the state
    EXPECT_NEAR(world.unscaledNow(), 1, 1e-6);
    // The second that led up to the invoke does not count towards the state, so it ends at 1 + 2.5
    // s.
    EXPECT_FLOAT_EQ(animator.stateTime(), 0);
    world.advanceToNextEvent();
    EXPECT_NEAR(endedAt, 3.5, 1e-6);
}

} // namespace
} // namespace dc
