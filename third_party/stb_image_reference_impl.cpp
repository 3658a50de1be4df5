// stb_image for tests and benchmarks only: the reference the picture decoder is compared with, and
// the reader of PNG read-backs. The program itself never links it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>
