// KavroEnginePlayer: the playback-only program; it does nothing unless started with "--playback".

#include "app/entry_routine.hpp"
// Every load of the program counts its heap against the load budget.
#include "document/load_budget_allocation.hpp"
#include "utf8_arguments.hpp"

int main(int argc, char** argv)
{
    return kavro_engine::runWithUtf8Arguments(argc, argv, &kavro_engine::runKavroEnginePlayer);
}
