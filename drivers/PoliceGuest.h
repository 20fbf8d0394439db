/* The police guest-registration driver library: PoliceGuest.dll on Windows, libPoliceGuest.so
 * elsewhere. A maker or an integrator provides it for the police registration system; the
 * police interface loads it from its own folder at start and runs without a driver when the
 * file is not there.
 *
 * - Plain C functions with these names on every platform: stdcall on 32-bit Windows, exported
 *   under their plain names (through a .def file, say), the platform's C convention elsewhere.
 * - Texts are NUL-terminated byte strings in the system's narrow code page. Every output
 *   buffer is POLICEGUEST_BUFFER_SIZE bytes, zero-filled before the call; a text that fills
 *   all of it needs no NUL.
 * - PoliceShowOptions and SimulatedDevice are optional; GetGuest is required.
 * - GetGuest is called one call at a time, on one thread, and may take as long as the system
 *   needs. PoliceShowOptions is called on the window thread and may run while GetGuest runs.
 */
#ifndef POLICEGUEST_H
#define POLICEGUEST_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define POLICEGUEST_CALL __stdcall
#else
#define POLICEGUEST_CALL
#endif

/* Size of every output buffer handed to the library. */
#define POLICEGUEST_BUFFER_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* Optional: shows the library's own settings window, modally; 0 for success. */
int32_t POLICEGUEST_CALL PoliceShowOptions(void);
/* The guest to report: 0 with the twelve values in their buffers, any other value for none.
 * The answer carries IdCardTypeID 11 and genderId + 1 as SalutationID whatever the library
 * hands back in idCardTypeId and salutationId; a genderId that is no whole number ends the
 * request without an answer. */
int32_t POLICEGUEST_CALL GetGuest(char* roomNo, char* enterTime, char* idCardTypeId, char* idCardNo,
                                  char* name, char* nationality, char* genderId, char* salutationId,
                                  char* countryCode, char* provinceCode, char* address,
                                  char* birthday);

/* Optional, for simulators only: the line shown at start so that no one takes the library
 * for a device, NUL-terminated, at most 255 bytes read. A maker's library leaves it out. */
const char* POLICEGUEST_CALL SimulatedDevice(void);

#ifdef __cplusplus
}
#endif

/* The functions a program looks up by name, in the order it does, as rows
 * X(member, name, required): the member of the program's function table that receives
 * the address, the exported name, and 1 when the library must have it (SimulatedDevice is
 * looked up on its own). */
#define POLICEGUEST_FUNCTIONS(X)       \
  X(ShowOptions, PoliceShowOptions, 0) \
  X(GetGuest, GetGuest, 1)

/* The library's kind, as the driver host's command line names it, with its function list
 * and its buffers' size: one row X(kind, list, buffer size). */
#define POLICEGUEST_DRIVER_KIND(X) X(police, POLICEGUEST_FUNCTIONS, POLICEGUEST_BUFFER_SIZE)

#endif /* POLICEGUEST_H */
