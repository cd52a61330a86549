#pragma once

#include "platform/core/result.h"

#include <gtest/gtest.h>

namespace wj::test {

// A Result or Status that failed prints its message and the driver's detail.
template<typename R>::testing::AssertionResult isOk(const R& result)
{
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error().text().toStdString();
}

} // namespace wj::test

#define ASSERT_OK(expr) ASSERT_TRUE(::wj::test::isOk(expr))
#define EXPECT_OK(expr) EXPECT_TRUE(::wj::test::isOk(expr))
