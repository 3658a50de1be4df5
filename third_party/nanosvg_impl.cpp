// The one implementation of nanosvg (parser only; the program rasterises nothing with it). Its heap
// is counted against the load budget of the thread that parses (document/load_budget.hpp).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/load_budget.hpp"

#define malloc(size) kavro_engine::countedLibraryMalloc(size)
#define realloc(block, size) kavro_engine::countedLibraryRealloc(block, size)
#define free(block) kavro_engine::countedLibraryFree(block)
#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
