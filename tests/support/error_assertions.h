// Assertions on error chains that print the chain's text when they fail.
#pragma once

#include "foundation/error_chain.h"

#include <gtest/gtest.h>

#include <string>

namespace kelm::test {

/// "[where] code: message" for each record; "No error" for a null chain.
inline std::string errorText(const TUtils::ErrorChain& error)
{
    return TUtils::getErrorChainText(error).toStdString();
}

inline testing::AssertionResult succeeded(const TUtils::ErrorChain& error)
{
    return error ? testing::AssertionFailure() << errorText(error) : testing::AssertionSuccess();
}

} // namespace kelm::test

#define ASSERT_OK(chain) ASSERT_TRUE(::kelm::test::succeeded(chain))
#define EXPECT_OK(chain) EXPECT_TRUE(::kelm::test::succeeded(chain))
