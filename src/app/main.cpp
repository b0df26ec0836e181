#include "app/ClientMain.h"

int main(int argc, char** argv)
{
    return velmora::runClient(argc, argv);
}
