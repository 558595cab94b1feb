// Exported result texts: the one place that puts words to the result codes.
#include "zentrova/result.h"

// Returns a pointer to a string literal, so the text stays valid as long as the library is loaded,
// and the caller must neither free nor change it. The function accepts every int32_t value, keeps
// no state and never returns null.
extern "C" ZENTROVA_API const char* ZENTROVA_CALL ZentrovaResultName(int32_t code) {
  switch (code) {
    case ZENTROVA_OK:
      return "ok";
    case ZENTROVA_REJECTED:
      return "rejected";
    case ZENTROVA_INVALID:
      return "invalid input";
    case ZENTROVA_DEVICE_ERROR:
      return "device error";
    case ZENTROVA_NO_MATCH:
      return "no match";
    case ZENTROVA_NO_MEMORY:
      return "out of memory";
    case ZENTROVA_BAD_GALLERY:
      return "template key or category out of range";
    case ZENTROVA_SEARCH_BUSY:
      return "search object busy (called from its own callback)";
    case ZENTROVA_RECORD_BAD_MAGIC:
      return "not a finger minutiae record (format identifier or version)";
    case ZENTROVA_RECORD_BAD_LENGTH:
      return "record length field disagrees with the data";
    case ZENTROVA_RECORD_TRUNCATED:
      return "record ends before its counts and lengths say";
    case ZENTROVA_RECORD_FINGER_VIEWS:
      return "record does not hold exactly one finger view";
    case ZENTROVA_RECORD_BAD_FIELD:
      return "record field out of range (minutia type, position, angle or quality)";
    case ZENTROVA_RECORD_RESOLUTION:
      // The two figures agree after rounding: 197 x 2.54 = 500.38 dots per inch.
      return "record resolution is not 197 pixels per centimetre (500 dpi)";
    case ZENTROVA_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case ZENTROVA_UNKNOWN_FORMAT:
      return "format not known or not importable";
    case ZENTROVA_FIT_BAD_SIZE:
      return "image size out of range (1 to 8192 pixels a side)";
    case ZENTROVA_FIT_BAD_RESOLUTION:
      // By this text a side can fail although size and resolution are each in range: 1000 pixels
      // at 50 dpi become 10000 at 500 dpi, more than 8192.
      return "resolution out of range (50 to 10000 dpi, at most 8192 pixels a side at 500 dpi)";
    case ZENTROVA_FIT_BAD_RULE:
      return "unknown fit rule";
    case ZENTROVA_EXTRACT_BAD_SIZE:
      return "image size out of range for a record (1 to 2048 pixels a side, also at 500 dpi)";
    case ZENTROVA_EXTRACT_BAD_RESOLUTION:
      return "image resolution out of range for a record (50 to 10000 dpi)";
    case ZENTROVA_GALLERY_FULL:
      return "record gallery full";
    default:
      // A result code without a case of its own ends here, so a newly added code reads as unknown
      // until it gets its text above.
      return "unknown result";
  }
}
