// The one implementation of nanosvg (parser only; the program rasterises nothing with it).
#include <cmath>
#include <cstdio>
#include <cstring>
#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
