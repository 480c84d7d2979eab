#pragma once

#include <string>
#include <vector>

/// The check that a program of the online tests runs after each of its tests, once the test's objects are gone: none
/// of the secrets that the stand-in back-end saw or handed out in the test (passwords, user tokens, cloud secrets and
/// session tokens, catalogue tokens, pre-signed signatures, each at least 6 characters long, as its journals list
/// them) may be in what the test logged, in what reached standard error, or in any
/// file below the test's home and temporary folders but the remembered login. The stand-in's own folder is its
/// business, but what the program put into its storage counts. A find fails the test.
///
/// A program takes part by linking `secret_sweep`; files are looked at only where the test's home folder is its
/// working directory, as the test runner arranges.
namespace SecretSweep
{
/// One secret in one place.
struct Find
{
    std::string secret;
    std::string place;
};

/// What the sweep would report if the test ended now.
std::vector<Find> Sweep();

/// The secrets that the stand-in back-ends of this test have seen so far.
std::vector<std::string> KnownSecrets();

/// Forgets what the test logged and wrote to standard error so far, for a test of the sweep itself.
void Forget();
} // namespace SecretSweep
