#pragma once

#include "zrframework/zrlog.h"

#include <gtest/gtest.h>

#include <utility>

/// Fails the running test if a check fails while it lives: what it covers must report its failures as errors, and
/// never put a developer's dialog to the user.
class NoAssertions
{
public:
    NoAssertions() : m_previous(std::exchange(DumpLog, &Fail)) {}
    ~NoAssertions() { DumpLog = m_previous; }
    NoAssertions(const NoAssertions&) = delete;
    NoAssertions& operator=(const NoAssertions&) = delete;

private:
    static void Fail() { ADD_FAILURE() << "A check failed, which would have shown the assertion dialog."; }

    void (*m_previous)();
};
