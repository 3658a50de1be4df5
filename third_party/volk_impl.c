/* The one implementation of volk; every Vulkan entry point of the program is loaded through it. */
#include <volk.c>
