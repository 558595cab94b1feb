/* Zentrova fingerprint recognition library: the public C interface.
 *
 * Templates are 480-byte buffers that applications store and pass as they
 * are; every template that leaves the library is scrambled (see Encoder).
 * Images are 280 x 320 8-bit gray buffers, row after row, no padding.
 * Every function returns an integer result code (ZENTROVA_* of result.h); none
 * throws, logs or keeps a buffer after it returns. The caller owns every
 * buffer it passes.
 */
#ifndef ZENTROVA_ZENTROVA_H_
#define ZENTROVA_ZENTROVA_H_

#include <stdint.h>

#include "zentrova/result.h"
#include "zentrova/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a template and of the image the library works on. */
#define ZENTROVA_TEMPLATE_SIZE 480
#define ZENTROVA_IMAGE_WIDTH 280
#define ZENTROVA_IMAGE_HEIGHT 320

/* Scrambles or unscrambles buffer[0 .. length-1] in place: the same call
 * undoes itself. The keystream depends only on the byte position, so any
 * prefix of a template scrambles consistently. A length of 0 or less, or a
 * null buffer, changes nothing. Returns the last keystream byte used (0 when
 * nothing was done); the value carries no information. */
ZENTROVA_API int32_t ZENTROVA_CDECL Encoder(uint8_t* buffer, int32_t length);

/* Captures one print from the scanner on port and extracts its template.
 * image receives the corrected 280 x 320 capture and feature the 480-byte
 * template. The scanner is opened and closed within the call (closed again
 * on every path once it opened). Returns 1 with a scrambled template and the
 * capture in image; 0 when the capture is rejected (poor image: template all
 * zero, image holding the capture) or yields no minutia (template header
 * partly filled and not scrambled, image holding the black-and-white ridge
 * map); -2 when the scanner cannot be opened or the capture fails (image and
 * feature untouched); -201 when working memory runs out (template all zero,
 * image untouched when the frame could not be had, else holding the
 * capture). image also serves as scratch space during the call.
 * The scanner, per platform:
 *   Windows: the scanner vendor's device library IZZIX.dll, loaded by name
 *     when GetFinger first needs it and kept loaded; without it, or without
 *     one of its operations, GetFinger returns -2 as for a scanner that
 *     cannot be opened. Applications that never capture run without it.
 *   Linux: the port-th device (from 0) that libfprint lists and that can
 *     capture images (devices that only match on the chip are skipped).
 *     libfprint is loaded on the first call; without it, or without such a
 *     device, GetFinger returns -2. The call waits up to five seconds for a
 *     finger (-2 after that). Captures are resampled to 500 dpi when the
 *     device reports another resolution; one of another size than 280 x 320
 *     is then fitted to it on the finger (white padding along shorter
 *     sides), as the command-line program fits images. One capture runs at a
 *     time in a process: while one is under way, GetFinger on another thread
 *     returns -2 at once.
 *   elsewhere: this build has no scanner device library: no scanner can be
 *     opened and GetFinger always returns -2 without touching its buffers. */
ZENTROVA_API int32_t ZENTROVA_CALL GetFinger(int32_t port, uint8_t* image, uint8_t* feature);

/* Extracts a template from a gray image the application already holds
 * (width x height bytes, row after row). Only 280 x 320 images are accepted.
 * Returns 1 with a scrambled template in feature and the image buffer as it
 * came in; 0 when the image is rejected (poor capture: template all zero,
 * buffer unchanged) or yields no minutia (template header partly filled and
 * not scrambled, buffer holding the black-and-white ridge map); -201 when
 * working memory runs out (template all zero, buffer unchanged: the
 * extraction reserves all of its memory before it starts); -1 for a null
 * buffer or another size, touching nothing. The image buffer serves as
 * scratch space during the call. */
ZENTROVA_API int32_t ZENTROVA_CALL ExtractFeatures(uint8_t* image, int32_t width, int32_t height,
                                                   uint8_t* feature);

/* Search order for a one-to-many identification. gallery holds count
 * scrambled templates one after another (count x 480 bytes); order receives
 * count gallery indices (0-based), every one exactly once, in the order in
 * which to try them with the comparison: the probe's own category (its
 * singular-point count) supplies three of every five entries and each other
 * category one, each category by increasing distance between its templates'
 * central ridge-density value and the probe's (equal distances in gallery
 * order unless an earlier exchange moved them). Only those two header values
 * are read; probe and gallery are left byte for byte as they came.
 * Returns 1 with order written; 1 writing nothing when count is 0 or less
 * (the probe is still checked); -301 when a pointer is null or the probe or
 * a gallery template has a key outside 0..255 or a category outside 0..2;
 * -201 when working memory runs out. order is left unwritten on -301 and
 * -201. */
ZENTROVA_API int32_t ZENTROVA_CALL GetSortedIndex(const uint8_t* probe, const uint8_t* gallery,
                                                  int32_t count, int32_t* order);

/* Compares two scrambled templates at a security level 0..4 (score
 * thresholds 30, 45, 60, 80, 100; any other level behaves as 2). Both buffers
 * are only read and stay byte for byte as they came in. Returns 1 when the
 * templates match at the level; -101 when they were compared and the score
 * stayed below the threshold; 0 when their pattern classes are incompatible
 * (no comparison made); -1 when a template fails validation (the first is
 * checked before the second) or a pointer is null. Calls on one thread run
 * one after another; calls on different threads are independent. */
ZENTROVA_API int32_t ZENTROVA_CALL MatchFinger(const uint8_t* first, const uint8_t* second,
                                               int32_t level);

/* As MatchFinger, and writes to *score (when score is not null) the score of
 * the last comparison pass, 0 when no comparison was made. The score is
 * negative when the comparison found the prints unlike (-94 has been seen);
 * only the result code says whether they match. */
ZENTROVA_API int32_t ZENTROVA_CALL MatchFingerScore(const uint8_t* first, const uint8_t* second,
                                                    int32_t level, int32_t* score);

/* Enrolment: fuses three scrambled templates of one finger (first, second,
 * third, as GetFinger or ExtractFeatures gave them) into one, written to
 * merged (480 bytes). The three are compared pairwise; the merge is refused
 * when more than one pair fails to match. The fused template holds the
 * minutiae that at least two impressions confirm, at averaged positions,
 * then the reference impression's other minutiae (the reference is first,
 * or the impression that matched both others), at most 57; its singular
 * points, ridge values and pattern class are fused likewise. The inputs are
 * only read and stay byte for byte as they came in. Returns 1 with merged
 * written and scrambled; -1 when a pointer is null, a template fails
 * validation or the merge is refused (merged untouched), or when the merge
 * produced no minutia (merged then holds the fused header, not scrambled).
 * Calls on one thread run one after another; calls on different threads are
 * independent. */
ZENTROVA_API int32_t ZENTROVA_CALL CollectFeature(const uint8_t* first, const uint8_t* second,
                                                  const uint8_t* third, uint8_t* merged);

/* A window as the framebuffer drawing draws into it (not on Windows): owned by the
 * application. pixels holds width x height colours, row after row from the
 * top, each red | green << 8 | blue << 16. */
typedef struct ZentrovaWindow {
  int32_t width;
  int32_t height;
  uint32_t* pixels;
} ZentrovaWindow;

/* An X11 window to draw into (Linux): pass a pointer to one as DisplayImage's
 * window. tag must be ZENTROVA_X11_WINDOW_TAG; display is the application's
 * Xlib connection (Display*) and window a window of it (a Window id). The
 * drawing is flushed to the server before DisplayImage returns. Xlib is
 * loaded by name on first use; libzentrova does not link it. */
#define ZENTROVA_X11_WINDOW_TAG ((int32_t)0x80583131u)
typedef struct ZentrovaX11Window {
  int32_t tag;
  void* display;
  unsigned long window;
} ZentrovaX11Window;

/* Draws a gray image (width x height bytes, row after row from the top, no
 * padding) into the rectangle left..right-1 x top..bottom-1 of window,
 * stretching or shrinking it to fit; each byte v shows as the gray
 * v | v << 8 | v << 16. Parts outside the window are clipped.
 * The window, per platform:
 *   Windows: an HWND; the rectangle is in client coordinates, drawn through
 *     the window's drawing context with the system's stretching. A null
 *     window draws nothing (and not on the whole screen).
 *   elsewhere: a ZentrovaWindow*; each window pixel shows the image pixel
 *     under its upper-left corner.
 * On Windows the image is first drawn pixel by pixel into an off-screen
 * bitmap, which is then stretched into the rectangle; elsewhere the window
 * pixels are written directly. A drawing step that fails leaves the window
 * undrawn or partly drawn. Returns 1 once drawn (also after a failed
 * drawing step, for example for a null window); -1 without drawing when the
 * rectangle is empty (left >= right or top >= bottom) or wider or taller
 * than 2^31 - 1 (right - left or bottom - top past INT32_MAX), pixels is
 * null or width or height is 0 or less. On Linux, window may instead point to a
 * ZentrovaX11Window (told apart by its tag); the same rules hold, the
 * visible part being drawn into a server-side pixmap first. */
ZENTROVA_API int32_t ZENTROVA_CALL DisplayImage(void* window, int32_t left, int32_t top,
                                                int32_t right, int32_t bottom,
                                                const uint8_t* pixels, int32_t width,
                                                int32_t height);

/* Single-block DES (FIPS 46) under a key supplied by the caller. Blocks and
 * keys are 8 bytes; the key's parity bits are ignored. None of the three can
 * fail. The pointers must be valid for 8 bytes (input of DESEncode0: for
 * min(len, 8) bytes); input and output may be the same buffer. */

/* output = encryption of input. Returns 0. */
ZENTROVA_API int32_t ZENTROVA_CALL DESEncode1(const uint8_t* input, uint8_t* output,
                                              const uint8_t* key);

/* Encrypts the first len bytes of input padded to 8 bytes with 0xFA. A len
 * of 8 or more uses 8 bytes and adds no padding; a negative len behaves as
 * 0 (the block of eight 0xFA bytes). Returns 0. */
ZENTROVA_API int32_t ZENTROVA_CALL DESEncode0(const uint8_t* input, uint8_t* output,
                                              const uint8_t* key, int32_t len);

/* output = decryption of input. Returns the number of leading output bytes
 * before the first 0xFA (8 if there is none): the length DESEncode0 was
 * given, for plaintexts that hold no 0xFA byte. */
ZENTROVA_API int32_t ZENTROVA_CALL DESDecode(const uint8_t* input, uint8_t* output,
                                             const uint8_t* key);

/* The version of the library that was loaded, as ZENTROVA_VERSION encodes it
 * (major * 10000 + minor * 100 + patch), so that an application can compare
 * it with the ZENTROVA_VERSION it was built against. Cannot fail. */
ZENTROVA_API int32_t ZENTROVA_CALL GetLibraryVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_ZENTROVA_H_ */
