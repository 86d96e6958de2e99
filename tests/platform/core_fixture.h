// Shared fixture of the stage core tests: a fresh director for every test and a few probes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stage.h"

namespace coretest {

constexpr float kFrame = 1.0f / 60;

// Leaves nothing behind: the director is purged whatever the test did.
class StageTest : public ::testing::Test {
protected:
    void TearDown() override { stage::Director::getInstance()->purge(); }

    static stage::Director* director() { return stage::Director::getInstance(); }
    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) director()->mainLoop(dt);
    }
    // A running scene with a plain layer in it; returns the layer.
    static stage::Layer* runLayer() {
        stage::Scene* scene = stage::Scene::create();
        stage::Layer* layer = stage::Layer::create();
        scene->addChild(layer);
        director()->runWithScene(scene);
        return layer;
    }
};

// A node that counts the live instances of its kind.
class ProbeNode : public stage::Node {
public:
    static int alive;
    static ProbeNode* create() {
        auto* n = new ProbeNode();
        n->autorelease();
        return n;
    }
    ~ProbeNode() override { --alive; }
    std::vector<float> updates;
    void update(float dt) override { updates.push_back(dt); }

protected:
    ProbeNode() { ++alive; }
};
inline int ProbeNode::alive = 0;

class ProbeScene : public stage::Scene {
public:
    static int alive;
    static ProbeScene* create() {
        auto* s = new ProbeScene();
        s->init();
        s->autorelease();
        return s;
    }
    ~ProbeScene() override { --alive; }
    int enters = 0, exits = 0;
    void onEnter() override {
        stage::Scene::onEnter();
        ++enters;
    }
    void onExit() override {
        ++exits;
        stage::Scene::onExit();
    }

protected:
    ProbeScene() { ++alive; }
};
inline int ProbeScene::alive = 0;

}  // namespace coretest
