/* The hand-tag driver library: HandTag.dll on Windows, libHandTag.so elsewhere. A maker or an
 * integrator provides it for the hotel's hand-tag encoder; the hand-tag interface loads it
 * from its own folder at start and runs without a driver when the file is not there.
 *
 * - Plain C functions with these names on every platform: stdcall on 32-bit Windows, exported
 *   under their plain names (through a .def file, say), the platform's C convention elsewhere.
 * - Every function but SimulatedDevice returns a status: 0 success, any other value failure.
 * - Texts are NUL-terminated byte strings in the system's narrow code page. Every output
 *   buffer is HANDTAG_BUFFER_SIZE bytes, zero-filled before the call; a text that fills all of
 *   it needs no NUL.
 * - HandShowOptions and SimulatedDevice are optional; every other function is required.
 * - The device functions are called one at a time, on one thread, and may take as long as the
 *   device needs. The port functions belong to the test window: an operation opens the device
 *   itself when it needs to. HandShowOptions is called on the window thread and may run while
 *   a device function runs.
 */
#ifndef HANDTAG_H
#define HANDTAG_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define HANDTAG_CALL __stdcall
#else
#define HANDTAG_CALL
#endif

/* Size of every output buffer handed to the library. */
#define HANDTAG_BUFFER_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* Optional: shows the library's own settings window, modally. */
int32_t HANDTAG_CALL HandShowOptions(void);
/* Opens the encoder's port (the test window's button). */
int32_t HANDTAG_CALL HandOpenPort(void);
/* Sounds the encoder's buzzer (the test window's button). */
int32_t HANDTAG_CALL HandBeep(void);
/* Closes the encoder's port (the test window's button). */
int32_t HANDTAG_CALL HandClosePort(void);
/* Writes a new tag; its number into handNo, also on a failure when it is known (the answer to
 * a failed issue carries it). */
int32_t HANDTAG_CALL IssueHand(char* handNo);
/* Reads the tag on the encoder; its number into handNo (the answer to a failed read carries an
 * empty number whatever it holds). */
int32_t HANDTAG_CALL ReadHand(char* handNo);
/* Cancels the tag on the encoder; its number into handNo (the answer to a failed erase carries
 * an empty number whatever it holds). */
int32_t HANDTAG_CALL EraseHand(char* handNo);

/* Optional, for simulators only: the line shown at start so that no one takes the library
 * for a device, NUL-terminated, at most 255 bytes read. A maker's library leaves it out. */
const char* HANDTAG_CALL SimulatedDevice(void);

#ifdef __cplusplus
}
#endif

/* The functions a program looks up by name, in the order it does, as rows
 * X(member, name, required): the member of the program's function table that receives
 * the address, the exported name, and 1 when the library must have it (SimulatedDevice is
 * looked up on its own). */
#define HANDTAG_FUNCTIONS(X)         \
  X(ShowOptions, HandShowOptions, 0) \
  X(OpenPort, HandOpenPort, 1)       \
  X(Beep, HandBeep, 1)               \
  X(ClosePort, HandClosePort, 1)     \
  X(IssueHand, IssueHand, 1)         \
  X(ReadHand, ReadHand, 1)           \
  X(EraseHand, EraseHand, 1)

/* The library's kind, as the driver host's command line names it, with its function list
 * and its buffers' size: one row X(kind, list, buffer size). */
#define HANDTAG_DRIVER_KIND(X) X(hand, HANDTAG_FUNCTIONS, HANDTAG_BUFFER_SIZE)

#endif /* HANDTAG_H */
