// KavroEngine: editor, playback, bake, pack and create from the command line.

#include "app/entry_routine.hpp"

int main(int argc, char** argv)
{
    return kavro_engine::runKavroEngine(argc, argv);
}
