// The frame step of the stage core without drawing: 300 nodes, each moving and fading in a
// sequence that repeats, stepped by the director at 60 frames a second.
#include <benchmark/benchmark.h>

#include "platform/stage.h"

using namespace stage;

namespace {

// A scene of `count` empty sprites on a layer, each running move-and-fade for ever. Each
// sprite starts at a different point of its cycle so the frames are not all alike.
void buildScene(int count) {
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::create();
        sprite->setPosition(static_cast<float>(i % 20) * 36, static_cast<float>(i / 20) * 80);
        layer->addChild(sprite, i % 4);
        auto* cycle = Sequence::create(DelayTime::create(0.01f * static_cast<float>(i % 50)),
                                       Spawn::create(MoveBy::create(0.6f, Vec2(30, 12)), FadeOut::create(0.6f)),
                                       Spawn::create(MoveBy::create(0.6f, Vec2(-30, -12)), FadeIn::create(0.6f)));
        sprite->runAction(RepeatForever::create(cycle));
    }
    Director::getInstance()->runWithScene(scene);
    AutoreleasePool::getInstance()->drain();
}

void BM_StageStep300(benchmark::State& state) {
    Director* director = Director::getInstance();
    buildScene(static_cast<int>(state.range(0)));
    for (int i = 0; i < 120; ++i) director->mainLoop(1.0f / 60);  // settle into the steady state
    for (auto _ : state) director->mainLoop(1.0f / 60);
    director->purge();
}

}  // namespace

BENCHMARK(BM_StageStep300)->Arg(300)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
