#pragma once

/// Sends the complaints of ALSA, the sound library and FFmpeg to the log instead of the standard error. Called before
/// the first use of each, since the sound library reads its log level only then; a level that the user has set is
/// kept. Any thread, any number of times.
void RouteAudioDiagnostics();
