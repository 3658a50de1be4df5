// KavroEnginePlayer: the playback-only program; it does nothing unless started with "--playback".

#include "app/entry_routine.hpp"

int main(int argc, char** argv)
{
    return kavro_engine::runKavroEnginePlayer(argc, argv);
}
