// The one implementation of stb_image_write in the program (the PNG writer).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
