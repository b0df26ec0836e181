#include "app/ClientMain.h"
#include "app/FakeProbesPlatform.h"

// The client for demonstrations on virtual machines and nested X servers, where the real probes
// rightly flag the machine: the same client with probes that report a clean machine, and stand-in
// devices where the machine has no camera or microphone. The production executable has no such
// switch.
int main(int argc, char** argv)
{
    velmora::FakeProbesPlatform platform;
    return velmora::runClient(argc, argv, platform);
}
