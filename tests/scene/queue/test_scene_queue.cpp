// The scene's command queue under threads: the song player's worker, a MIDI
// input thread and the GUI thread call at once while frames run.

#include "scene/SceneGameFixture.h"

#include <thread>

using namespace Clavern;
using namespace Clavern::Scene;
using namespace ClavernTest;

TEST_F(SceneGameFixture, EachThreadsCallsTakeEffectInTheOrderMade) {
    Start();
    // Three threads: the song player's worker, a MIDI input thread and the
    // GUI thread, each toggling its own key many times and ending on a
    // state of its own, while frames run.
    constexpr int Rounds = 2000;
    std::thread worker([this] {
        for (int i = 0; i < Rounds; ++i) {
            player->Route(0x90, 21 + 40, 90, 1);
            player->Route(0x80, 21 + 40, 0);
        }
        player->Route(0x90, 21 + 40, 90, 1); // ends down
    });
    std::thread input([this] {
        for (int i = 0; i < Rounds; ++i) {
            scene->PressKey(50);
            scene->KeyUp(50);
        }
        scene->PressKey(50);
        scene->KeyUp(50); // ends up
    });
    for (int i = 0; i < Rounds; ++i) {
        scene->KeyDown(60, 2);
        scene->KeyUp(60);
        if (i % 200 == 0) Step();
    }
    scene->KeyDown(60, 2); // ends down
    worker.join();
    input.join();
    Step();
    EXPECT_TRUE(Piano().IsKeyPressed(40));
    EXPECT_FALSE(Piano().IsKeyPressed(50));
    EXPECT_TRUE(Piano().IsKeyPressed(60));
}
