// The one implementation of miniaudio.
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
