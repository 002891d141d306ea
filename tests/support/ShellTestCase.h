#pragma once

#include "tests/support/ShellSession.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// The frame of the end-to-end tests that drive the real shell: a session in its own program
// folder and display, whose trace is printed when the test failed.
class ShellTestCase : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_session.ok()) << "run the stage_install test first"; }
    void TearDown() override
    {
        if (HasFailure())
            m_session.dumpTrace();
    }

    // Logs in automatically and waits for the pages; the test fails when that does not happen.
    void startLoggedIn(int startPage = 1, bool waitForLoad = true)
    {
        std::string why;
        ASSERT_TRUE(m_session.startLoggedIn(startPage, waitForLoad, &why)) << why;
    }

    ShellSession m_session;
    StagedPrograms& m_staged = m_session.staged();
};

} // namespace testsupport
