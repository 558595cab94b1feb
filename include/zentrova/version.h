/* Zentrova version. The build reads its project version from these lines,
 * so they are the one place where the version is set. */
#ifndef ZENTROVA_VERSION_H_
#define ZENTROVA_VERSION_H_

#define ZENTROVA_VERSION_MAJOR 0
#define ZENTROVA_VERSION_MINOR 1
#define ZENTROVA_VERSION_PATCH 0

/* One number for comparisons: major * 10000 + minor * 100 + patch. */
#define ZENTROVA_VERSION \
  (ZENTROVA_VERSION_MAJOR * 10000 + ZENTROVA_VERSION_MINOR * 100 + ZENTROVA_VERSION_PATCH)

#endif /* ZENTROVA_VERSION_H_ */
