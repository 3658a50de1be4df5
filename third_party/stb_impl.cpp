// The one implementation of stb_image and stb_image_write in the program.
// Pictures the program reads are PNG and JPEG only: every other stb_image decoder stays out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
