/*
 * The production entry point, which runs the client on the Linux platform's backends.
 */
#include "app/ClientMain.h"
#include "app/LinuxPlatform.h"

int main(int argc, char** argv)
{
    velmora::LinuxPlatform platform;
    return velmora::runClient(argc, argv, platform);
}
