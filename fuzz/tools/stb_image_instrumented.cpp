// stb_image compiled into the decoding fuzz target, instrumented like the
// rest of it: these definitions take the place of Debian's libstb in that
// program, so that coverage guides the fuzzer through the BMP and PNM
// parsers and the sanitizers watch them. (libtiff, libpng and libjpeg stay
// Debian's uninstrumented shared libraries: Debian ships no sources of them
// to build here.)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
