#pragma once

namespace Clavern::Desktop {

class Shell;

// Start-up of the desktop application: graphics, services, the window.
class AppDelegate {
public:
    static int Run(int argc, char** argv);

    // Builds the audio engine at once and registers it as the platform's
    // IMidiOutput, with the stored reverb level applied (level 1 when no
    // settings are registered). Throws when the engine cannot be set up, for
    // example when the sound bank is missing: the application cannot start.
    static void RegisterAudioEngine();

    // Registers the piano scene as the IPianoScene created by type; it is
    // made on first resolution and resolves its own four services.
    static void RegisterScene();

private:
    // Resolves the piano scene, lets it draw in the shell's scene host and
    // starts it.
    static void StartScene(Shell& shell);
    static void ReleaseServices();
};

} // namespace Clavern::Desktop
