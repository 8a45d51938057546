// One frame's update (no input, actions, timers) for a scene of 1,000 nodes each running two
// actions. Target: at most 0.3 ms a frame on one core.
#include "engine/action.h"
#include "engine/director.h"
#include "engine/node.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;

void BM_CoreFrame1000NodesTwoActions(benchmark::State& state) {
    Director& d = Director::instance();
    d.reset();
    Scene* scene = Scene::create();
    d.runScene(scene);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Node* node = Node::create(); // stands in for a sprite: drawing is not measured here
        node->setContentSize({32, 32});
        node->setPosition(static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20);
        scene->addChild(node, i % 3);
        node->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(1.0f, {10, 0}), MoveBy::create(1.0f, {-10, 0})})));
        node->runAction(RepeatForever::create(
            Sequence::create({RotateTo::create(0.7f, -3), RotateTo::create(0.7f, 3)})));
    }
    int fired = 0;
    scene->schedule([&](float) { ++fired; }, "tick", 0.25f);
    const auto dt = static_cast<float>(kFrameSeconds);
    d.step(dt); // drains the pool; from here on only actions and timers work
    for (auto _ : state) d.step(dt);
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * n * 2);
    d.reset();
}
BENCHMARK(BM_CoreFrame1000NodesTwoActions)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
