// libzentrova-gallery: the gallery shard code of tools/common/gallery_shard.h
// behind a C interface, for the Python package (zentrova.gallery), so that
// one reader and writer of the format serves both.
//
// Every call but ZentrovaGalleryFree returns a JSON text that the caller
// frees with ZentrovaGalleryFree: an object with the call's answer, or on
// failure {"error": KIND, "message": TEXT} where KIND is "invalid" (bad
// arguments, nothing written), "shard" (a shard failed its checks; "shard"
// and "reason" name it), "missing" (no gallery directory) or "io".
#ifndef ZENTROVA_TOOLS_GALLERY_C_API_H_
#define ZENTROVA_TOOLS_GALLERY_C_API_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZENTROVA_GALLERY_EXPORT __attribute__((visibility("default")))

// {"shards": [{"name", "count", "templates_crc", "entries_crc",
// "entries_length", "histogram": [[256 counts] x 3 categories]}],
// "faults": [{"shard", "reason"}], "retired": [names]}
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryOpen(const char* directory);

// A shard's entries: keys and categories into arrays of capacity entries
// (either may be null), {"count": n, "templates_crc", "entries_crc",
// "identifiers": [...] when identifiers is nonzero}.
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryEntries(const char* directory, const char* name,
                                                     int16_t* keys, int16_t* categories,
                                                     int64_t capacity, int32_t identifiers);

// A shard's templates, checked against its sidecar and against the
// checksums the caller read with it, into out (capacity templates):
// {"count": n}.
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryLoad(const char* directory, const char* name,
                                                  uint32_t templates_crc, uint32_t entries_crc,
                                                  uint8_t* out, int64_t capacity);

// identifiers: a JSON array of strings, one per template.
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryWriteShard(const char* directory, const char* name,
                                                        const uint8_t* templates, int64_t count,
                                                        const char* identifiers);
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryAdd(const char* directory, const uint8_t* templates,
                                                 int64_t count, const char* identifiers,
                                                 int32_t shard_size);
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryRemove(const char* directory, const char* identifiers);
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryReplace(const char* directory, const char* identifier,
                                                     const uint8_t* scrambled);
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryCompact(const char* directory, int32_t shard_size);
// {"faults": [{"shard", "reason"}]}
ZENTROVA_GALLERY_EXPORT char* ZentrovaGalleryVerify(const char* directory);

ZENTROVA_GALLERY_EXPORT void ZentrovaGalleryFree(char* text);

#ifdef __cplusplus
}
#endif

#endif  // ZENTROVA_TOOLS_GALLERY_C_API_H_
