#pragma once

// Questions about the OpenGL context, which is 4.5 in the compatibility profile and belongs to the frame thread.

#include <cstdint>

/// Whether the driver lists exactly this extension; false without a context. The first call logs the whole list.
bool CheckExtension(const char* extension);
bool HasGeometryShaders();
bool HasSPIRV();
bool HasShader4();

/// Empties the error queue and tells whether it held anything; with `print` each error is logged.
bool CheckGLError(bool print = true);

/// Sets the attribute word of the console that standard output shows (`Platform::ConsoleAttribute`): `text` is its low
/// byte, the text's colour and then the background's, and `background` its high byte. Nonzero if it was set; zero,
/// with nothing written, when standard output is no terminal.
int SetConsoleColor(int text, int background);

namespace ZR
{
/// Whether the calling thread has a current context.
bool HasGLContext();

/// The owner of the context calls this when destroying it. Objects that outlive it then delete nothing in a later
/// context, and the shader and texture caches load anew.
void ForgetGLContext();

/// How many contexts have been forgotten so far.
uint32_t GetGLContextGeneration();

/// Bytes of video memory still to be had. That is the driver's figure if it gives one, and otherwise the allowance
/// less `residentBytes`, which is what the caller has uploaded so far. Negative when the allowance is overdrawn.
int64_t GetFreeVideoMemory(int64_t residentBytes);

/// Sets the allowance, which then also caps the driver's figure. 0 restores the default, a share of the free RAM.
void SetVideoMemoryAllowance(int64_t bytes);
} // namespace ZR
