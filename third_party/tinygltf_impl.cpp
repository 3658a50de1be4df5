// The one implementation of tinygltf. Pictures are decoded by the program's own loader, so the
// library is built without its stb_image hooks.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
