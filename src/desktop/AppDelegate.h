#pragma once

namespace Clavern::Desktop {

// Start-up of the desktop application: graphics, services, the window.
class AppDelegate {
public:
    static int Run(int argc, char** argv);

private:
    static void ReleaseServices();
};

} // namespace Clavern::Desktop
