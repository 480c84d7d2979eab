#pragma once

#include "projectfileio/project.h"

#include <string>

namespace ProjectIO
{
/// Writes the text that a signing authority needs into "<project name>_request.txt" in `outputFolder`, and returns it.
/// Empty on failure.
std::string GenerateKey(fs::path project, fs::path outputFolder);

/// Puts a signature into the project, which from then on takes no more blocks. The signature file must verify under
/// the setting "signatureVerificationKey" (base64). Without a file the project signs itself, which seals it but proves
/// no authorship. False, with a log line, if it is refused.
bool Sign(fs::path project, fs::path signature = fs::path());

/// Self-signs the project, and scrambles its blocks and snapshot with the key file. This keeps out
/// the casual reader and no one else.
bool SignWithCustomKey(fs::path project);

/// Whether the project carries a signature, its own or the authority's, of the hash it stores.
bool IsProjectSigned(fs::path project);

/// Whether "encryptionKey.txt" in the program-data folder holds exactly 32 bytes.
bool IsCustomKeyFileValid();
} // namespace ProjectIO
