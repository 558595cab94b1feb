/* Zentrova template exchange: the 480-byte template to and from the standard
 * finger minutiae records of ISO/IEC 19794-2:2005 and ANSI INCITS 378-2004,
 * and to the "x y theta quality" text that NBIS's matcher (bozorth3) reads.
 *
 * These functions stand beside the interface of zentrova.h and follow its
 * rules: integer result codes, templates passed scrambled as the library
 * hands them out, caller-owned buffers, nothing written on failure.
 *
 * What a record holds (both standards):
 *   - record header: "FMR\0", version " 20\0", the record length, capture
 *     equipment 0 (not reported), image 280 x 320 pixels, resolution 197
 *     pixels per centimetre (500 dpi) in both axes, one finger view; ANSI
 *     adds the CBEFF product identifier, written as owner 0x0103 (vendor
 *     unknown), type 0;
 *   - finger view header: finger position 0 (unknown), view 0, impression
 *     type 0 (live-scan plain), finger quality = the mean minutia quality
 *     (0 without minutiae), the minutia count;
 *   - per minutia: type (01 ridge ending, 10 bifurcation) with x, y, angle
 *     and quality (below);
 *   - extended data: a core and delta area (type 0x0002) when the template
 *     has singular points, then this library's own area (below).
 *
 * Axes: both standards, like the template, put the origin at the top-left
 * pixel with x to the right and y downwards, and measure angles counter-
 * clockwise from the x axis as seen on the screen (90 points up). Positions
 * are copied as they are.
 *
 * Minutia directions: the template's direction of a ridge ending points
 * from the ridge out past its end, and that of a bifurcation from between
 * its two branches out along the single stem ("away from the ending or the
 * bifurcation valley"). Both standards point the other way, up the ridge
 * of an ending and into the valley between a bifurcation's branches, so
 *     record angle = template direction + 180 degrees (mod 360),
 * expressed in ISO units of 360/256 degree (0..255) or ANSI units of
 * 2 degrees (0..179), rounded to the nearest unit (halves up). Import
 * converts back to whole degrees, so a direction comes back within one
 * degree (exactly, from a record that carries this library's areas).
 *
 * Minutia quality (1..100) comes from the orientation deviation around the
 * minutia (0 = perfectly uniform ridge flow): quality = 100 - deviation,
 * at least 1 (0 would mean "not reported" in ANSI INCITS 378). Import sets
 * deviation = 100 - quality (0 for a quality of 0), exact for deviations
 * up to 98.
 *
 * Singular points: a template point with a direction is a core, exported
 * with its direction as the core angle (no 180-degree turn: a core has no
 * ridge to point along), one without a direction is a delta, exported
 * without angles. Import gives cores first and then deltas, at most two,
 * a core without angle and every delta with direction -1. In ISO records
 * the core and delta counts fill whole bytes and each point carries its
 * angle flag in the top two bits of its x; in ANSI records one information
 * byte per kind holds the angle flag (bits 6-7) and the count (bits 0-3).
 * An ISO extended data area's length counts its data only; an ANSI one's
 * includes its 4-byte type and length.
 *
 * This library's own extended data area, vendor-defined type 0x5A01, holds
 * what neither standard has a field for and the matcher relies on: byte 0
 * its layout version (1), byte 1 the pattern class, bytes 2-3 the central
 * ridge density, bytes 4-5 the ridge spacing (big-endian like the rest of
 * the record, two's complement: the spacing may be negative), byte 6 the
 * minutia count, then per minutia in record order its exact orientation
 * deviation and its anisotropy (0..63). A second area of the library's,
 * type 0x5A02, follows it only when a template would not come back
 * unchanged without it (a direction that the angle units round, minutiae
 * not in the order import puts them in, singular points other than cores
 * then deltas with direction -1): byte 0 its layout version (1), byte 1 the
 * minutia count, then each minutia's direction in whole degrees (2 bytes),
 * the singular-point count (1 byte) and both singular-point entries as the
 * template holds them (x, y, direction; 2 bytes each, two's complement).
 * With it, import keeps the record's order and these values. Readers that
 * do not know the areas skip them, as both standards require.
 *
 * The exchange promise: for every template that passes validation and has
 * its positions inside the image, ExportMinutiaRecord followed by
 * ImportMinutiaRecord (same format) gives a template equal to the original
 * in every field the matcher reads (the counts as the matcher bounds them;
 * not the reserved field, nor entries past the counts), so it compares with
 * any template exactly as the original does: the same result and score, at
 * every level, in either order. Exported again it gives the same record.
 * A record without these areas (written elsewhere) imports with those
 * fields 0 and the deviation taken from the quality, so it compares with
 * lower scores.
 *
 * Import takes at most 57 minutiae: with more, those of highest quality,
 * then those nearest the centre (the mean of the cores with an angle, or of
 * all minutiae), then in record order. They are put in the template's usual
 * order (nearest the centre first), except from a record with the exact
 * fields area (record order). Type "other" (00) imports as a ridge
 * ending. Minutiae outside the 280 x 320 frame are left out. Without this
 * library's area the fields a record cannot carry are set to 0: pattern
 * class, central ridge density, ridge spacing and the anisotropy bits.
 * Ridge count, zonal quality and other vendors' areas are skipped.
 *
 * NBIS xyt text (export only): one line "x y theta quality\n" per minutia,
 * in template order, in the convention of NBIS's internal representation,
 * which its matcher reads by default: origin at the bottom-left, so
 * y = 320 - row; theta in whole degrees 0..359 counter-clockwise from the
 * x axis, pointing away from the ending or bifurcation valley as the
 * template's own direction does, so theta = template direction; quality as
 * above. No terminating zero byte.
 */
#ifndef ZENTROVA_INTEROP_H_
#define ZENTROVA_INTEROP_H_

#include <stdint.h>

#include "zentrova/result.h"
#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats. */
enum {
  ZENTROVA_FORMAT_ISO_19794_2 = 1, /* ISO/IEC 19794-2:2005 finger minutiae record */
  ZENTROVA_FORMAT_ANSI_378 = 2,    /* ANSI INCITS 378-2004 finger minutiae record */
  ZENTROVA_FORMAT_NBIS_XYT = 3     /* NBIS "x y theta quality" text (export only) */
};

/* The result codes of these functions (ZENTROVA_RECORD_*, ZENTROVA_BUFFER_TOO_SMALL,
 * ZENTROVA_UNKNOWN_FORMAT) are in result.h, -501 .. -508. */

/* Upper bound of an exported record or text of any format, in bytes. */
#define ZENTROVA_EXPORT_MAX_SIZE 1024

/* Writes the scrambled template feature as a record or text of format into
 * record (capacity bytes) and its size in bytes to *length.
 * Returns 1 with the record written; ZENTROVA_BUFFER_TOO_SMALL with the
 * needed size in *length and nothing written when capacity is too small
 * (record may then be null, to ask for the size); -1 when feature or length
 * is null, the template fails validation or holds a position outside the
 * 280 x 320 image; ZENTROVA_UNKNOWN_FORMAT for another format. feature is
 * only read and stays byte for byte as it came in. */
ZENTROVA_API int32_t ZENTROVA_CALL ExportMinutiaRecord(const uint8_t* feature, int32_t format,
                                                       uint8_t* record, int32_t capacity,
                                                       int32_t* length);

/* Reads an ISO or ANSI record of length bytes and writes the scrambled
 * template (480 bytes) to feature. Returns 1 with feature written (also for
 * a record without minutiae); one of the ZENTROVA_RECORD_* codes for a
 * malformed or unusable record, ZENTROVA_UNKNOWN_FORMAT for another format,
 * -1 for a null pointer or a negative length; feature is untouched on every
 * failure. */
ZENTROVA_API int32_t ZENTROVA_CALL ImportMinutiaRecord(const uint8_t* record, int32_t length,
                                                       int32_t format, uint8_t* feature);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_INTEROP_H_ */
