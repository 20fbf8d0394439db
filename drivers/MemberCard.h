/* The member-card driver library: MemberCard.dll on Windows, libMemberCard.so elsewhere. A
 * maker or an integrator provides it for the hotel's member-card device; the member-card
 * interface loads it from its own folder at start and runs without a driver when the file is
 * not there.
 *
 * - Plain C functions with these names on every platform: stdcall on 32-bit Windows, exported
 *   under their plain names (through a .def file, say), the platform's C convention elsewhere.
 * - Every function but SimulatedDevice returns a status: 0 success, any other value failure.
 * - Texts are NUL-terminated byte strings in the system's narrow code page. Every output
 *   buffer is MEMBERCARD_BUFFER_SIZE bytes, zero-filled before the call; a text that fills all
 *   of it needs no NUL.
 * - channel is the card family: -1 the hotel's own member card, 11 the alliance card, or
 *   whatever number the request carried.
 * - MemberShowOptions and SimulatedDevice are optional; every other function is required.
 * - The device functions are called one at a time, on one thread, and may take as long as the
 *   device needs. The port functions belong to the test window: an operation opens the device
 *   itself when it needs to. MemberShowOptions is called on the window thread and may run
 *   while a device function runs.
 */
#ifndef MEMBERCARD_H
#define MEMBERCARD_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define MEMBERCARD_CALL __stdcall
#else
#define MEMBERCARD_CALL
#endif

/* Size of every output buffer handed to the library. */
#define MEMBERCARD_BUFFER_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* Optional: shows the library's own settings window, modally. */
int32_t MEMBERCARD_CALL MemberShowOptions(void);
/* Opens the device's port (the test window's button). */
int32_t MEMBERCARD_CALL MemberOpenPort(void);
/* Closes the device's port (the test window's button). */
int32_t MEMBERCARD_CALL MemberClosePort(void);
/* Sounds the device's buzzer (the test window's button). */
int32_t MEMBERCARD_CALL MemberBeep(void);
/* Writes a member card: its number and the request's texts at positions 2, 3 and 4, as they
 * came. */
int32_t MEMBERCARD_CALL WriteMemberCard(const char* cardNo, const char* text2, const char* text3,
                                        const char* text4, int32_t channel);
/* Reads the card on the device into five output buffers; readFlag is 1 or 0. */
int32_t MEMBERCARD_CALL ReadMemberCard(int32_t readFlag, char* cardNo, char* password,
                                       char* expireDate, char* guestName, char* score,
                                       int32_t channel);
/* Prints a text (it may hold line breaks) on the card with this number. */
int32_t MEMBERCARD_CALL PrintMemberCard(const char* cardNo, const char* printText);

/* Optional, for simulators only: the line shown at start so that no one takes the library
 * for a device, NUL-terminated, at most 255 bytes read. A maker's library leaves it out. */
const char* MEMBERCARD_CALL SimulatedDevice(void);

#ifdef __cplusplus
}
#endif

/* The functions a program looks up by name, in the order it does, as rows
 * X(member, name, required): the member of the program's function table that receives
 * the address, the exported name, and 1 when the library must have it (SimulatedDevice is
 * looked up on its own). */
#define MEMBERCARD_FUNCTIONS(X)          \
  X(ShowOptions, MemberShowOptions, 0)   \
  X(OpenPort, MemberOpenPort, 1)         \
  X(ClosePort, MemberClosePort, 1)       \
  X(Beep, MemberBeep, 1)                 \
  X(WriteMemberCard, WriteMemberCard, 1) \
  X(ReadMemberCard, ReadMemberCard, 1)   \
  X(PrintMemberCard, PrintMemberCard, 1)

/* The library's kind, as the driver host's command line names it, with its function list
 * and its buffers' size: one row X(kind, list, buffer size). */
#define MEMBERCARD_DRIVER_KIND(X) X(member, MEMBERCARD_FUNCTIONS, MEMBERCARD_BUFFER_SIZE)

#endif /* MEMBERCARD_H */
