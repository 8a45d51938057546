/*
 * Turns elapsed time into progress and passes it down a tree of actions that change one node.
 * step() feeds update(), and sequences, groups, repeats and easings rescale the progress and drive
 * their inner actions by calling start(), update() and stop() on them directly. RepeatForever
 * differs: it passes raw time to its inner action's step(). start() has to come before update(),
 * since it binds target_ and takes the start values. A null target_ means stopped, so loops test
 * it again after running a part, whose code may have ended the whole tree.
 */
#include "engine/action.h"

#include "engine/node.h"
#include "engine/scheduler.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {
constexpr double kBackOvershoot = 1.70158;

// Does not limit t, so an easing that leaves [0, 1] carries the value beyond either end.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The clamp is needed for eased progress: from 0 to 255 at t = 1.2 gives 306, which a bare cast
// would wrap to 50.
uint8_t lerpByte(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::clamp(std::lround(lerp(a, b, t)), 0L, 255L));
}
} // namespace

// --- base ---------------------------------------------------------------------------------

Action::Action(double duration)
    : duration_(duration > 0 && std::isfinite(duration) ? duration : 0) {}

void Action::start(Node* target) {
    // The node is not retained.
    target_ = target;
    elapsed_ = 0;
    stepped_ = false;
}

void Action::stop() {
    target_ = nullptr;
}

// Returns exactly 1 once the end is within kStepEpsilon, because Sequence and Parallel test t == 1
// and summed frame times rarely hit the duration exactly. Testing for duration 0 first avoids a
// division by zero.
double Action::progress() const {
    if (duration_ <= 0 || elapsed_ + kStepEpsilon >= duration_) return 1;
    return elapsed_ / duration_;
}

void Action::step(double dt) {
    // Not capped at the duration, so overshoot() can report the excess: 0.9 s plus a step of 0.3 s
    // on a 1 s action gives t = 1 and 0.2 s left over.
    elapsed_ += dt;
    stepped_ = true;
    update(progress());
}

bool Action::isDone() const {
    // Without stepped_, an action of duration 0 would count as done right after start(), before
    // its single update.
    return stepped_ && elapsed_ + kStepEpsilon >= duration_;
}

Delay* Delay::create(float seconds) {
    return autoreleased(new (std::nothrow) Delay(seconds));
}

// --- sequence -----------------------------------------------------------------------------

namespace {
std::vector<Ptr<Action>> collect(const std::vector<Action*>& actions) {
    std::vector<Ptr<Action>> out;
    // Dropping null entries here lets the composites use their parts without further checks.
    for (Action* a : actions)
        if (a) out.emplace_back(a);
    return out;
}
} // namespace

// Parts of 1, 0 and 2 seconds give end times 1, 1 and 3 and a duration of 3.
Sequence::Sequence(const std::vector<Action*>& actions) : Action(0), actions_(collect(actions)) {
    double sum = 0;
    for (auto& a : actions_) {
        sum += a->duration();
        ends_.push_back(sum);
    }
    duration_ = sum;
}

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    return autoreleased(new (std::nothrow) Sequence(actions));
}

// Starts no part yet. update() starts each one when it is reached, so its start values include
// what the earlier parts did to the node.
void Sequence::start(Node* target) {
    Action::start(target);
    next_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // At most one part is running: earlier ones were stopped by update(), later ones never
    // started. next_ equals the size once everything has finished.
    if (currentStarted_ && next_ < actions_.size()) actions_[next_]->stop();
    currentStarted_ = false;
    Action::stop();
}

// With parts of 1, 0 and 2 seconds, t = 0.5 means e = 1.5: the first two parts finish in this call
// and the third gets (1.5 - 1) / 2 = 0.25. next_ only moves forward, so a finished part is not run
// again if an easing lowers t.
void Sequence::update(double t) {
    double e = t * duration_;
    while (target_ && next_ < actions_.size()) {
        Action* a = actions_[next_].get();
        double begin = next_ == 0 ? 0 : ends_[next_ - 1];
        if (!currentStarted_) {
            a->start(target_);
            currentStarted_ = true;
        }
        // Parts of duration 0 finish when reached, also while an easing runs t below 0. The
        // last part follows an eased t past 1 (the overshoot) and finishes with the final step,
        // which passes exactly 1.
        bool last = next_ + 1 == actions_.size();
        // Catching duration 0 here also protects the division below.
        if (t == 1 || a->duration() <= 0 || (!last && e + kStepEpsilon >= ends_[next_])) {
            // next_ still names this part while it runs, so if the update stops the sequence,
            // Sequence::stop() reaches the right part.
            a->update(1);
            a->stop();
            currentStarted_ = false;
            ++next_;
            continue; // instant parts at this time run in the same step
        }
        a->update((e - begin) / a->duration());
        break;
    }
}

// --- run together -------------------------------------------------------------------------

Parallel::Parallel(const std::vector<Action*>& actions) : Action(0), actions_(collect(actions)) {
    // An empty group keeps duration 0 and so finishes on its first step.
    double longest = 0;
    for (auto& a : actions_) longest = std::max(longest, a->duration());
    duration_ = longest;
}

Parallel* Parallel::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}
Parallel* Parallel::create(const std::vector<Action*>& actions) {
    return autoreleased(new (std::nothrow) Parallel(actions));
}

// Unlike in a sequence, all parts take their start values now, before any of them has changed the
// node.
void Parallel::start(Node* target) {
    Action::start(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->start(target);
}

void Parallel::stop() {
    // finished_ is empty if the group was never started, hence the size check. Setting every flag
    // afterwards keeps a second stop() from reaching the parts again.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    finished_.assign(actions_.size(), true);
    Action::stop();
}

// With parts of 1 and 4 seconds, t = 0.125 means e = 0.5, so the parts get 0.5 and 0.125. At t =
// 0.25 the first one finishes.
void Parallel::update(double t) {
    double e = t * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        Action* a = actions_[i].get();
        double d = a->duration();
        // An eased t may pass 1 before the end: the longest parts follow it (the overshoot)
        // and finish only with the last step, which passes exactly 1.
        bool longest = d + kStepEpsilon >= duration_;
        if (t == 1 || d <= 0 || (!longest && e + kStepEpsilon >= d)) {
            // Set before the part runs: if its update stops the group, Parallel::stop() skips this
            // part and the stop() below ends it.
            finished_[i] = true;
            a->update(1);
            a->stop();
        } else {
            a->update(e / d);
        }
    }
}

// --- repeats ------------------------------------------------------------------------------

Repeat::Repeat(Action* action, uint32_t times)
    : Action(0), inner_(action), times_(action ? times : 0) {
    // A null action also makes times_ 0, so start() and update() need only check times_ before
    // using inner_.
    duration_ = action ? action->duration() * times_ : 0;
}

Repeat* Repeat::create(Action* action, uint32_t times) {
    return autoreleased(new (std::nothrow) Repeat(action, times));
}

void Repeat::start(Node* target) {
    Action::start(target);
    done_ = 0;
    if (times_ > 0) inner_->start(target);
}

void Repeat::stop() {
    if (done_ < times_ && inner_ && inner_->target()) inner_->stop();
    Action::stop();
}

// With 3 runs, t = 0.5 gives runs = 1.5: one run is completed and the second gets 0.5. Progress
// past 1 is cut to the full count, so an easing's overshoot does not reach the last run. Below 0,
// whole stays 0 and the first run receives the negative progress.
void Repeat::update(double t) {
    if (times_ == 0) return;
    double runs = t >= 1 ? static_cast<double>(times_) : t * static_cast<double>(times_);
    uint64_t whole =
        inner_->duration() <= 0 || t >= 1
            ? times_
            : std::min<uint64_t>(
                  times_, static_cast<uint64_t>(std::floor(std::max(0.0, runs) + kStepEpsilon)));
    // Each run ends with update(1) even when one long frame spans several, so relative moves add
    // their full delta every time.
    while (target_ && done_ < whole) {
        inner_->update(1);
        inner_->stop();
        ++done_;
        if (target_ && done_ < times_) inner_->start(target_);
    }
    if (target_ && done_ < times_) inner_->update(runs - static_cast<double>(done_));
}

RepeatForever::RepeatForever(Action* action) : Action(0), inner_(action) {}

RepeatForever* RepeatForever::create(Action* action) {
    return autoreleased(new (std::nothrow) RepeatForever(action));
}

void RepeatForever::start(Node* target) {
    Action::start(target);
    if (inner_) inner_->start(target);
}

void RepeatForever::stop() {
    if (inner_ && inner_->target()) inner_->stop();
    Action::stop();
}

// Leaves this object's elapsed_ alone; the inner action keeps its own time, from zero in each run.
void RepeatForever::step(double dt) {
    if (!inner_ || !target_) return;
    stepped_ = true;
    // In the loop below, an inner action of duration 0 would usually run twice a frame, since its
    // overshoot is the whole dt.
    if (inner_->duration() <= 0) {
        inner_->update(1);
        inner_->stop();
        if (target_) inner_->start(target_);
        return;
    }
    inner_->step(dt);
    while (target_ && inner_->isDone()) {
        // Read before the restart, because start() sets the elapsed time back to 0.
        double over = inner_->overshoot();
        inner_->stop();
        if (!target_) return;
        inner_->start(target_);
        if (over <= kStepEpsilon) break;
        // Carries the excess into the next run so the cycle does not drift: 0.2 s over starts the
        // new run at 0.2 s. The cap limits catching up after a long frame: with a 1 s action and
        // 2.5 s over, one more full run is made and the rest is dropped.
        inner_->step(std::min(over, inner_->duration()));
    }
}

// Progress is of no use here, as the work needs dt, which only step() receives.
void RepeatForever::update(double) {}

// --- easing -------------------------------------------------------------------------------

EaseBackIn::EaseBackIn(Action* action) : Action(action ? action->duration() : 0), inner_(action) {}

EaseBackIn* EaseBackIn::create(Action* action) {
    return autoreleased(new (std::nothrow) EaseBackIn(action));
}
EaseBackOut* EaseBackOut::create(Action* action) {
    return autoreleased(new (std::nothrow) EaseBackOut(action));
}

// Dips below 0 first: t = 0.25 gives about -0.064. It turns positive near t = 0.63.
double EaseBackIn::ease(double t) {
    const double s = kBackOvershoot;
    return t * t * ((s + 1) * t - s);
}

// The mirror image of back in: t = 0.75 gives about 1.064, then it settles to 1.
double EaseBackOut::ease(double t) {
    const double s = kBackOvershoot;
    double u = t - 1;
    return u * u * ((s + 1) * u + s) + 1;
}

void EaseBackIn::start(Node* target) {
    Action::start(target);
    if (inner_) inner_->start(target);
}

void EaseBackIn::stop() {
    if (inner_ && inner_->target()) inner_->stop();
    Action::stop();
}

void EaseBackIn::update(double t) {
    // The end is passed as exactly 1, not as a computed value that rounding could move off 1,
    // since a wrapped sequence or group finishes on t == 1.
    if (inner_) inner_->update(t >= 1 ? 1 : EaseBackIn::ease(t));
}

// ease() is static, so the inherited update() would use the back-in curve; this override selects
// the right one.
void EaseBackOut::update(double t) {
    if (inner_) inner_->update(t >= 1 ? 1 : EaseBackOut::ease(t));
}

// --- properties ---------------------------------------------------------------------------

MoveTo::MoveTo(float seconds, Vec2 to) : Action(seconds), to_(to) {}
MoveTo* MoveTo::create(float seconds, Vec2 to) {
    return autoreleased(new (std::nothrow) MoveTo(seconds, to));
}
void MoveTo::start(Node* target) {
    Action::start(target);
    // Read without a null check, so start() needs a real node.
    from_ = target->position();
}
void MoveTo::update(double t) {
    if (!target_) return;
    // Writes an absolute position, so moves made by others in the meantime are overwritten, unlike
    // with MoveBy.
    target_->setPosition(static_cast<float>(lerp(from_.x, to_.x, t)),
                         static_cast<float>(lerp(from_.y, to_.y, t)));
}

MoveBy::MoveBy(float seconds, Vec2 delta) : Action(seconds), delta_(delta) {}
MoveBy* MoveBy::create(float seconds, Vec2 delta) {
    return autoreleased(new (std::nothrow) MoveBy(seconds, delta));
}
void MoveBy::start(Node* target) {
    Action::start(target);
    start_ = previous_ = target->position();
}
// Starting at x = 10 with a delta of 100, t = 0.5 sets 60. If something else then moves the node
// to 65, start_ becomes 15 and t = 0.6 sets 75.
void MoveBy::update(double t) {
    if (!target_) return;
    // Keep what others moved since our last step, then add our share.
    start_ += target_->position() - previous_;
    Vec2 p{static_cast<float>(start_.x + delta_.x * t),
           static_cast<float>(start_.y + delta_.y * t)};
    target_->setPosition(p);
    previous_ = p;
}

JumpTo::JumpTo(float seconds, Vec2 to, float height, int jumps)
    : Action(seconds), to_(to), height_(height), jumps_(std::max(jumps, 0)) {}
JumpTo* JumpTo::create(float seconds, Vec2 to, float height, int jumps) {
    return autoreleased(new (std::nothrow) JumpTo(seconds, to, height, jumps));
}
void JumpTo::start(Node* target) {
    Action::start(target);
    from_ = target->position();
}
void JumpTo::update(double t) {
    if (!target_) return;
    // frac is the place within the current arc, and the lift peaks at frac = 0.5: with 2 jumps, t
    // = 0.25 is the top of the first. At t = 1 frac is 0, so the node lands on the target. With 0
    // jumps there is no lift.
    double frac = std::fmod(t * jumps_, 1.0);
    double lift = height_ * 4 * frac * (1 - frac);
    target_->setPosition(static_cast<float>(lerp(from_.x, to_.x, t)),
                         static_cast<float>(lerp(from_.y, to_.y, t) + lift));
}

ScaleTo::ScaleTo(float seconds, float sx, float sy) : Action(seconds), toX_(sx), toY_(sy) {}
ScaleTo* ScaleTo::create(float seconds, float scale) {
    return autoreleased(new (std::nothrow) ScaleTo(seconds, scale, scale));
}
ScaleTo* ScaleTo::create(float seconds, float sx, float sy) {
    return autoreleased(new (std::nothrow) ScaleTo(seconds, sx, sy));
}
void ScaleTo::start(Node* target) {
    Action::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
}
void ScaleTo::update(double t) {
    if (!target_) return;
    target_->setScale(static_cast<float>(lerp(fromX_, toX_, t)),
                      static_cast<float>(lerp(fromY_, toY_, t)));
}

RotateTo::RotateTo(float seconds, float degrees) : Action(seconds), to_(degrees) {}
RotateTo* RotateTo::create(float seconds, float degrees) {
    return autoreleased(new (std::nothrow) RotateTo(seconds, degrees));
}
// From 350 to 10 degrees the difference is -340, which becomes +20, so the node ends at 370 and
// not at 10. A difference of -180 becomes +180, so half turns go the positive way.
void RotateTo::start(Node* target) {
    Action::start(target);
    from_ = std::fmod(target->rotation(), 360.0f);
    float diff = std::fmod(to_ - from_, 360.0f);
    if (diff > 180) diff -= 360;
    if (diff <= -180) diff += 360;
    diff_ = diff;
}
void RotateTo::update(double t) {
    if (target_) target_->setRotation(static_cast<float>(from_ + diff_ * t));
}

FadeTo::FadeTo(float seconds, uint8_t opacity) : Action(seconds), to_(opacity) {}
FadeTo* FadeTo::create(float seconds, uint8_t opacity) {
    return autoreleased(new (std::nothrow) FadeTo(seconds, opacity));
}
void FadeTo::start(Node* target) {
    Action::start(target);
    from_ = target->opacity();
}
void FadeTo::update(double t) {
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

TintTo::TintTo(float seconds, Color3 color) : Action(seconds), to_(color) {}
TintTo* TintTo::create(float seconds, Color3 color) {
    return autoreleased(new (std::nothrow) TintTo(seconds, color));
}
void TintTo::start(Node* target) {
    Action::start(target);
    from_ = target->color();
}
void TintTo::update(double t) {
    if (!target_) return;
    target_->setColor(
        {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

FrameAnimation::FrameAnimation(const std::vector<Ref*>& frames, float delayPerFrame, bool restore)
    : Action(static_cast<double>(sanitizeSeconds(delayPerFrame)) * frames.size()),
      restore_(restore) {
    for (Ref* f : frames) frames_.pushBack(f);
}
FrameAnimation* FrameAnimation::create(const std::vector<Ref*>& frames, float delayPerFrame,
                                       bool restoreOriginalFrame) {
    return autoreleased(new (std::nothrow)
                            FrameAnimation(frames, delayPerFrame, restoreOriginalFrame));
}
void FrameAnimation::start(Node* target) {
    Action::start(target);
    // Holds a reference, so the frame still exists when stop() puts it back.
    original_ = restore_ ? Ptr<Ref>(target->displayedFrame()) : Ptr<Ref>();
    // No index equals -1, so the first update sets a frame even if it is frame 0.
    shown_ = -1;
}
// The base stop() comes last because it clears target_, which is needed to restore the frame.
void FrameAnimation::stop() {
    if (restore_ && target_ && original_) target_->setDisplayedFrame(original_.get());
    original_.reset();
    Action::stop();
}
void FrameAnimation::update(double t) {
    int n = static_cast<int>(frames_.size());
    if (!target_ || n == 0) return;
    // With 4 frames, t = 0.49 shows index 1 and t = 0.5 index 2. t = 1 would give index 4, so the
    // end is handled apart, and the clamp holds negative eased progress at frame 0.
    int index =
        t >= 1 ? n - 1 : std::clamp(static_cast<int>(std::floor(t * n + kStepEpsilon)), 0, n - 1);
    // The node is touched only when the index changes, so a frame set by other code stays until
    // then.
    if (index == shown_) return;
    shown_ = index;
    target_->setDisplayedFrame(frames_[static_cast<size_t>(index)]);
}

// --- instant ------------------------------------------------------------------------------

Place* Place::create(Vec2 position) {
    return autoreleased(new (std::nothrow) Place(position));
}
void Place::update(double) {
    if (target_) target_->setPosition(position_);
}

CallBack* CallBack::create(std::function<void()> fn) {
    auto* a = new (std::nothrow) CallBack;
    if (a) a->fn_ = std::move(fn);
    return autoreleased(a);
}
CallBack* CallBack::createWithNode(std::function<void(Node*)> fn) {
    auto* a = new (std::nothrow) CallBack;
    if (a) a->fnNode_ = std::move(fn);
    return autoreleased(a);
}
void CallBack::start(Node* target) {
    Action::start(target);
    // Lets a Repeat, which restarts its action for every run, make the call once per run.
    called_ = false;
}
void CallBack::update(double) {
    if (called_ || !target_) return;
    // Set before the call, so a function that leads back into this update is not called a second
    // time.
    called_ = true;
    if (fn_)
        fn_();
    else if (fnNode_)
        fnNode_(target_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return autoreleased(new (std::nothrow) RemoveSelf(cleanup));
}
void RemoveSelf::update(double) {
    // The removal may end the action tree this one belongs to, so nothing is done after it here.
    if (target_) target_->removeFromParent(cleanup_);
}

} // namespace engine
