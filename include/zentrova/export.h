/* Zentrova: how the public calls are declared (export and calling convention
 * macros), shared by every public header. */
#ifndef ZENTROVA_EXPORT_H_
#define ZENTROVA_EXPORT_H_

#if defined(_WIN32)
/* Zentrova.dll exports the undecorated names of its .def file and nothing
 * else; applications link its import library. Define ZENTROVA_STATIC when
 * linking the library's objects directly. */
#if defined(ZENTROVA_BUILDING_LIBRARY) || defined(ZENTROVA_STATIC)
#define ZENTROVA_API
#else
#define ZENTROVA_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define ZENTROVA_API __attribute__((visibility("default")))
#else
#define ZENTROVA_API
#endif

/* Calling conventions: the callee removes the arguments on 32-bit Windows
 * (ZENTROVA_CALL); Encoder alone leaves that to the caller (ZENTROVA_CDECL).
 * Both are empty on other platforms. */
#if defined(_WIN32) && !defined(_WIN64)
#define ZENTROVA_CALL __stdcall
#define ZENTROVA_CDECL __cdecl
#else
#define ZENTROVA_CALL
#define ZENTROVA_CDECL
#endif

#endif /* ZENTROVA_EXPORT_H_ */
